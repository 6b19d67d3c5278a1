#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vostrel {

// Starts an application bundle as a new background instance with the given arguments.
class EngineLauncher {
public:
    // Either the started process or why it could not start; both may be absent when the
    // process went away before it could be reported.
    struct Outcome {
        std::optional<int> process;
        std::optional<std::string> error;
    };
    // May be called on any thread.
    using Completion = std::function<void(Outcome)>;

    virtual ~EngineLauncher() = default;

    // `bundle` is the application folder ("…/Vostrel Mouse.app"); the executable inside it is
    // started. The completion runs exactly once.
    virtual void launch(const std::string& bundle, const std::vector<std::string>& arguments,
                        Completion completion) = 0;
};

}  // namespace vostrel
