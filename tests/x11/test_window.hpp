#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vostrel::testing {

// A plain X window that records the button and key events it receives, for tests that need to
// see what passed through to an application.
class TestWindow {
public:
    struct Event {
        enum class Kind { buttonPress, buttonRelease, keyPress, keyRelease, closeRequest };
        Kind kind{};
        std::uint32_t detail = 0;  // X button or X key code
        std::uint16_t state = 0;
        std::chrono::steady_clock::time_point received{};
    };
    using Predicate = std::function<bool(const Event&)>;

    struct Options {
        std::string instance = "vostrel-test";
        std::string className = "VostrelTest";
        std::optional<std::string> gtkApplicationId;
        bool deleteProtocol = true;
    };

    TestWindow() = default;
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow();

    // Creates and maps the window and waits until the window manager made it active.
    [[nodiscard]] bool open(const std::string& display, Options options, std::string& error);
    [[nodiscard]] bool open(const std::string& display, std::string& error) {
        return open(display, Options{}, error);
    }

    [[nodiscard]] xcb_window_t id() const { return window_; }
    // The window's centre in root coordinates.
    [[nodiscard]] std::pair<int, int> centre() const;
    // Whether the pointer is over this window (and not over a window above it).
    [[nodiscard]] bool pointerInside() const;
    // Waits for the next event matching the predicate, keeping every event seen on the way in
    // events(). False on timeout.
    [[nodiscard]] bool waitFor(const Predicate& predicate, std::chrono::milliseconds timeout);
    // Every event received so far, in order.
    [[nodiscard]] const std::vector<Event>& events() const { return events_; }
    void clear() {
        events_.clear();
        scanned_ = 0;
    }
    // Whether the window still exists (a close request destroys it).
    [[nodiscard]] bool exists() const;
    void destroy();

private:
    bool pump(std::chrono::steady_clock::time_point deadline);
    xcb_atom_t atom(const char* name) const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    xcb_atom_t deleteWindow_ = 0;
    std::vector<Event> events_;
    std::size_t scanned_ = 0;
};

// Input injected with XTest from a connection of its own.
class Injector {
public:
    Injector() = default;
    Injector(const Injector&) = delete;
    Injector& operator=(const Injector&) = delete;
    ~Injector();

    [[nodiscard]] bool open(const std::string& display, std::string& error);
    void move(int x, int y);
    // Moves the pointer relative to where it is, as a mouse does.
    void moveBy(int dx, int dy);
    void button(std::uint8_t button, bool down);
    void click(std::uint8_t which) {
        button(which, true);
        button(which, false);
    }
    void key(std::uint8_t keycode, bool down);
    // A key of the server's own keyboard rather than of XTest's: what the user's keyboard does.
    // False when the server has no such keyboard.
    [[nodiscard]] bool keyboardKey(std::uint8_t keycode, bool down);
    // The X key code of a key symbol in the current keyboard mapping, 0 when unmapped.
    [[nodiscard]] std::uint8_t keycode(std::uint32_t keysym) const;
    // Waits until the server processed everything sent so far.
    void sync();
    [[nodiscard]] xcb_connection_t* connection() const { return connection_; }
    [[nodiscard]] xcb_window_t root() const { return root_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::optional<std::uint8_t> keyboard_;
};

}  // namespace vostrel::testing
