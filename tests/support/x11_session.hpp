#pragma once

#include <sys/types.h>
#include <string>

namespace vostrel::testing {

// A private X display for tests: Xvfb on a free display number (local socket only, no TCP)
// with openbox as the window manager. Start it in a test fixture, pass display() to the code
// under test (or export it with exportDisplay() for child processes), and let the destructor
// stop both servers.
//
//     vostrel::testing::X11Session session;
//     ASSERT_TRUE(session.start()) << session.error();
//     connect to session.display() ...
//
// Link the CMake target vostrel_x11_session (defined in tests/x11, usable from any test folder).
// openbox runs without key or mouse bindings, so it takes no input away from the tests; it has
// `desktops` desktops and focuses new windows.
//
// start() returns once Xvfb accepts connections and openbox manages the screen (its EWMH
// check window is set on the root), so the first window a test maps is managed and focused.
class X11Session {
public:
    struct Options {
        bool windowManager = true;  // start openbox
        int desktops = 4;           // openbox's number of desktops
    };

    X11Session() = default;
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;
    ~X11Session();

    // Starts Xvfb (and openbox). False with error() set when a server does not come up within
    // a few seconds.
    [[nodiscard]] bool start(Options options);
    [[nodiscard]] bool start() { return start(Options{}); }
    // Stops openbox, then Xvfb. Safe to call twice.
    void stop();

    // ":N", usable as DISPLAY or as the name for xcb_connect.
    [[nodiscard]] const std::string& display() const { return display_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    // Sets DISPLAY in this process's environment, for child processes.
    void exportDisplay() const;

private:
    bool startServer();
    bool startWindowManager(const Options& options);

    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string display_;
    std::string error_;
    std::string configDir_;
};

}  // namespace vostrel::testing
