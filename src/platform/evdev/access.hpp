#pragma once

#include <optional>
#include <string>

namespace vostrel::evdev {

// What the evdev back end may do on this machine.
struct AccessFacts {
    bool uinputExists = false;
    bool uinputWritable = false;
    int mice = 0;          // the user's mice udev lists
    int readableMice = 0;  // of them, those whose event node can be read
    bool broker = false;       // the input broker opens the devices, not the engine
    bool brokerLinked = true;  // and answers
};

// The access the back end needs: to write /dev/uinput and to read the mice. None when it has
// it; otherwise one sentence saying what is missing and what to do.
[[nodiscard]] std::optional<std::string> accessProblem(const AccessFacts& facts);

// The facts of this machine now.
[[nodiscard]] AccessFacts accessFacts();

}  // namespace vostrel::evdev
