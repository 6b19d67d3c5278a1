/*
 * Opens a real top-level window on an X display, records the input and close requests it receives,
 * and injects pointer and key input through XTest. A TestWindow and an Injector each hold their
 * own connection, made by the same connectTo(), so input takes the full way through the server.
 * Events reach the test only while waitFor() or open() runs: pump() moves them from the connection
 * into events_, and waitFor() reads on from scanned_. Call open() before the other methods, as
 * they use its connection and root window.
 */
#include "test_window.hpp"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vostrel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds down, so 0.9 ms left gives 0, which pump() takes as time up; callers therefore compare
// the clock with the deadline themselves. The result is never negative, because poll() would take
// that as waiting forever.
int msUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// On failure returns null with error set, and root stays untouched.
xcb_connection_t* connectTo(const std::string& display, xcb_window_t& root, std::string& error) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
    // xcb_connect() returns an object even when it fails, and that object still has to be released
    // with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "cannot connect to " + display;
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The roots come as a list in screen order, so a display ending in ".1" gives screen 1 and one
    // step forward.
    for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
    root = it.data->root;
    return connection;
}

}  // namespace

TestWindow::~TestWindow() {
    // Closing the connection also makes the server destroy the window, if it still exists.
    if (connection_) xcb_disconnect(connection_);
}

// Creates the atom if the server lacks it, and waits for the reply on each call. Gives
// XCB_ATOM_NONE when no reply comes.
xcb_atom_t TestWindow::atom(const char* name) const {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name),
        nullptr);
    xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return result;
}

bool TestWindow::open(const std::string& display, Options options, std::string& error) {
    connection_ = connectTo(display, root_, error);
    if (!connection_) return false;
    window_ = xcb_generate_id(connection_);
    // The values must follow the order of the mask bits, back pixel before event mask.
    const uint32_t values[] = {0xffffff,
                               XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                   XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 600, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_CLASS is two strings, each ended by a zero byte, so "a" and "B" make four bytes. The size
    // must come from wmClass.size(), since strlen() would stop after the instance.
    std::string wmClass = options.instance + '\0' + options.className + '\0';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(wmClass.size()), wmClass.data());
    const char title[] = "Vostrel test window";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof title - 1, title);
    if (options.gtkApplicationId) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_,
                            atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), 8,
                            static_cast<uint32_t>(options.gtkApplicationId->size()),
                            options.gtkApplicationId->data());
    }
    // Window managers send a close request only to windows that list this protocol. The atom is
    // kept because pump() recognises the request by it.
    if (options.deleteProtocol) {
        deleteWindow_ = atom("WM_DELETE_WINDOW");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("WM_PROTOCOLS"),
                            XCB_ATOM_ATOM, 32, 1, &deleteWindow_);
    }
    // Watch the root's active-window property to know when the window manager made us active.
    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before the window is mapped, so that no change is missed. pump() does not record
    // these events, but they make it return true, and the loop below then checks again at once.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);

    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    auto isActive = [&] {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, active, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        // The property holds one 32-bit window id; when it is absent the length is 0 and the value
        // must not be read.
        bool yes = reply && xcb_get_property_value_length(reply) == 4 &&
                   *static_cast<xcb_window_t*>(xcb_get_property_value(reply)) == window_;
        free(reply);
        // Key events go to the input focus, which may follow the property a moment later.
        auto* focus =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        yes = yes && focus && focus->focus == window_;
        free(focus);
        return yes;
    };
    // Ask for activation as a pager would, in case the window manager did not focus it itself.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window_;
    request.type = active;
    request.data.data32[0] = 2;
    request.data.data32[1] = XCB_CURRENT_TIME;
    // The request is repeated every 200 ms, so about 25 times at most in the 5 seconds, in case
    // the window manager was not ready for an earlier one.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    auto nextRequest = Clock::now();
    while (!isActive()) {
        if (Clock::now() >= nextRequest) {
            // Window managers select substructure redirect on the root, so a message sent there
            // with these masks reaches them.
            xcb_send_event(
                connection_, 0, root_,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&request));
            xcb_flush(connection_);
            nextRequest = Clock::now() + std::chrono::milliseconds(200);
        }
        // pump() also returns false when only nextRequest has passed; that means send again, and
        // only the passed deadline is a failure.
        if (!pump(std::min(deadline, nextRequest)) && Clock::now() >= deadline) {
            error = "the window manager did not activate the test window";
            return false;
        }
    }
    // Drops what came in during activation, so a test sees only its own input. scanned_ is an
    // index into events_ and must be reset with it.
    events_.clear();
    scanned_ = 0;
    return true;
}

// The middle of the 600 by 400 window in root coordinates, as Injector::move() takes them. The
// server translates, so a frame added by the window manager is accounted for.
std::pair<int, int> TestWindow::centre() const {
    auto* reply = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window_, root_, 300, 200), nullptr);
    std::pair<int, int> result{300, 200};
    if (reply) result = {reply->dst_x, reply->dst_y};
    free(reply);
    return result;
}

bool TestWindow::pointerInside() const {
    auto* reply =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    bool inside = false;
    if (reply) {
        // The pointer's top-level child of the root is our window's frame; ask the window itself.
        auto* own =
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, window_), nullptr);
        // win_x and win_y are relative to our window, so inside means 0 to 599 and 0 to 399.
        inside = own && own->same_screen && own->win_x >= 0 && own->win_x < 600 &&
                 own->win_y >= 0 && own->win_y < 400 && reply->child != XCB_NONE;
        free(own);
    }
    free(reply);
    return inside;
}

// Reads what arrived, or waits for something until the deadline. False on timeout.
bool TestWindow::pump(Clock::time_point deadline) {
    bool got = false;
    for (;;) {
        // The queue is emptied before any sleep in poll(): waiting for a reply, as atom() does,
        // can already have read events off the socket, and the descriptor would not signal those
        // again.
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) break;
        got = true;
        Event recorded;
        recorded.received = Clock::now();
        bool keep = true;
        // The top bit marks events sent by another client, as close requests are: 161 & 0x7f is
        // 33, a client message.
        switch (event->response_type & 0x7f) {
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE: {
                // Core button and key events share one layout, so a single cast serves all four;
                // detail is the button number or the keycode.
                auto* input = reinterpret_cast<xcb_key_press_event_t*>(event);
                const auto type = event->response_type & 0x7f;
                recorded.kind = type == XCB_BUTTON_PRESS     ? Event::Kind::buttonPress
                                : type == XCB_BUTTON_RELEASE ? Event::Kind::buttonRelease
                                : type == XCB_KEY_PRESS      ? Event::Kind::keyPress
                                                             : Event::Kind::keyRelease;
                recorded.detail = input->detail;
                recorded.state = input->state;
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // With no delete atom set, no client message is recorded.
                keep = deleteWindow_ && message->data.data32[0] == deleteWindow_;
                recorded.kind = Event::Kind::closeRequest;
                if (keep) destroy();
                break;
            }
            default:
                keep = false;
        }
        free(event);
        if (keep) events_.push_back(recorded);
    }
    if (got) return true;
    if (xcb_connection_has_error(connection_)) return false;
    pollfd pfd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    int timeout = msUntil(deadline);
    if (timeout == 0) return false;
    int ready = poll(&pfd, 1, timeout);
    // True here means only that it is worth looking again; the next call reads the events. An
    // interrupted poll() counts too, so that a signal does not look like a timeout.
    return ready > 0 || (ready < 0 && errno == EINTR);
}

// Offers each event to a predicate once across all calls. After press and release, waiting for the
// release also passes over the press, and a later wait for that press will not find it. A zero
// timeout still checks what has already arrived.
bool TestWindow::waitFor(const Predicate& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        for (; scanned_ < events_.size(); ++scanned_) {
            if (predicate(events_[scanned_])) {
                ++scanned_;
                return true;
            }
        }
        if (!pump(deadline) && Clock::now() >= deadline) return false;
    }
}

bool TestWindow::exists() const {
    if (!window_) return false;
    // For a destroyed window the server answers with an error, which shows here as a null reply.
    auto* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window_), nullptr);
    bool present = reply != nullptr;
    free(reply);
    return present;
}

// window_ keeps its id afterwards, so exists() can still ask the server about it.
void TestWindow::destroy() {
    if (!window_) return;
    xcb_destroy_window(connection_, window_);
    xcb_flush(connection_);
}

Injector::~Injector() {
    if (connection_) xcb_disconnect(connection_);
}

bool Injector::open(const std::string& display, std::string& error) {
    connection_ = connectTo(display, root_, error);
    return connection_ != nullptr;
}

void Injector::move(int x, int y) {
    // Detail 0 makes the coordinates absolute on the given root; moveBy() passes 1 for relative
    // motion. Requests sit in xcb's buffer until flushed, so each injecting method ends with a
    // flush.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    xcb_flush(connection_);
}

void Injector::moveBy(int dx, int dy) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE,
                        static_cast<int16_t>(dx), static_cast<int16_t>(dy), 0);
    xcb_flush(connection_);
}

void Injector::button(std::uint8_t which, bool down) {
    xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, which,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

void Injector::key(std::uint8_t keycode, bool down) {
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

bool Injector::keyboardKey(std::uint8_t keycode, bool down) {
    // The device is looked up once and remembered; when none is found, the next call searches
    // again.
    if (!keyboard_) {
        // The first slave keyboard that is not an XTest device.
        const char name[] = "XTEST Device";
        auto* atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, sizeof name - 1, name), nullptr);
        const xcb_atom_t xtest = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(atom);
        auto* devices = xcb_input_xi_query_device_reply(
            connection_, xcb_input_xi_query_device(connection_, XCB_INPUT_DEVICE_ALL), nullptr);
        if (!devices) return false;
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem && !keyboard_;
             xcb_input_xi_device_info_next(&it)) {
            if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
            auto* property = xcb_input_xi_get_property_reply(
                connection_,
                xcb_input_xi_get_property(connection_, it.data->deviceid, 0, xtest,
                                          XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                nullptr);
            // A property the device lacks comes back with type none, so any other type marks an
            // XTest device.
            const bool synthetic = property && property->type != XCB_ATOM_NONE;
            free(property);
            if (!synthetic && it.data->deviceid < 128)
                keyboard_ = static_cast<std::uint8_t>(it.data->deviceid);
        }
        free(devices);
        if (!keyboard_) return false;
    }
    // XTest sends through a given device only with XInput's own device key events.
    const auto* input = xcb_get_extension_data(connection_, &xcb_input_id);
    if (!input || !input->present) return false;
    // The server assigns extension event numbers at run time: with first_event 66, a device key
    // press, number 1, is sent as 67.
    const auto type = static_cast<std::uint8_t>(
        input->first_event + (down ? XCB_INPUT_DEVICE_KEY_PRESS : XCB_INPUT_DEVICE_KEY_RELEASE));
    xcb_test_fake_input(connection_, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, *keyboard_);
    xcb_flush(connection_);
    return true;
}

// Finds the first keycode with this keysym in any column, so the caller must add a modifier if it
// is a shifted one. Returns 0 when there is none, which no key uses, as keycodes start at 8.
std::uint8_t Injector::keycode(std::uint32_t keysym) const {
    const auto* setup = xcb_get_setup(connection_);
    const auto first = setup->min_keycode;
    const auto count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    auto* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr);
    std::uint8_t found = 0;
    if (reply) {
        const auto* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        for (int k = 0; k < count && !found; ++k)
            for (int i = 0; i < per; ++i)
                if (syms[k * per + i] == keysym) {
                    found = static_cast<std::uint8_t>(first + k);
                    break;
                }
    }
    free(reply);
    return found;
}

void Injector::sync() {
    // The server handles a connection's requests in order, so this reply shows that the input
    // injected before it has been processed.
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace vostrel::testing
