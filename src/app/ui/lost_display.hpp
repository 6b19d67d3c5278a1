#pragma once

#include <functional>

namespace vostrel {

// Qt's X11 plugin ends the program with exit(1) when the connection to the X server breaks,
// after printing one line. While an instance lives, such an exit runs `quit` first (the
// program's quit path) and ends with status 0, as SIGTERM does. Any other exit is left alone.
// One instance at a time, on the main thread, after the application object exists.
class LostDisplay {
public:
    explicit LostDisplay(std::function<void()> quit);
    ~LostDisplay();
    LostDisplay(const LostDisplay&) = delete;
    LostDisplay& operator=(const LostDisplay&) = delete;
};

}  // namespace vostrel
