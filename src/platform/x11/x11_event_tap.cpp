#include "platform/x11/x11_event_tap.hpp"

#include <xcb/xinput.h>

#include "platform/x11/xkb.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "model/keycodes.hpp"
#include "platform/x11/button_mapping.hpp"
#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {
namespace {

// The four modifiers of the emergency click, and the others whose state must not hide it.
constexpr std::uint16_t emergencyMods = xShift | xControl | xMod1 | xMod4;
constexpr std::array<std::uint16_t, 4> otherMods = {xLock, xMod2, xMod3, xMod5};

// How long a release taken for the last of a grab waits for a sign that it was before it is
// answered anyway: a wrong guess then costs a short stall, never a frozen pointer.
constexpr std::chrono::milliseconds unansweredBound{250};

bool isWheel(std::uint32_t button) {
    return button >= 4 && button <= 7;
}

// An X timestamp (milliseconds, wrapping) on the steady clock: the event's age from the server
// clock, which Xorg and Xvfb keep on the same monotonic clock, with the reception time as the
// fallback when the clocks disagree.
std::uint64_t steadyTimestamp(xcb_timestamp_t time) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nowNs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const auto nowMs = static_cast<std::uint32_t>(nowNs / 1'000'000);
    const std::uint32_t age = nowMs - time;
    if (age < 10'000 && age * 1'000'000ull <= nowNs) return nowNs - age * 1'000'000ull;
    return nowNs;
}

MouseEventType pressType(std::int64_t button) {
    if (button == 0) return MouseEventType::leftMouseDown;
    if (button == 1) return MouseEventType::rightMouseDown;
    return MouseEventType::otherMouseDown;
}

MouseEventType releaseType(std::int64_t button) {
    if (button == 0) return MouseEventType::leftMouseUp;
    if (button == 1) return MouseEventType::rightMouseUp;
    return MouseEventType::otherMouseUp;
}

}  // namespace

struct X11EventTap::Session {
    // Two connections. A client gets no raw events while its own grab is active, and a frozen
    // pointer drops a release (and the press after it) when its device has pressed the same
    // button again before the pointer catches up. Raw events on a second connection come from
    // the devices as they act, so they report every press and release once and in order: the
    // handler hears those. The core events of the grabs only say which presses a grab caught
    // and how far each grab has come.
    std::unique_ptr<Display> display;
    std::unique_ptr<Display> rawDisplay;
    Handler handler;
    int wake = -1;
    std::uint8_t xinput = 0;    // major opcode of XInput
    std::uint8_t xkbEvent = 0;  // first event number of XKB, on the raw connection
    // The buttons down inside the grab of ours that is active, from its core events; empty
    // when none is. The events' state carries buttons 1 to 5 too, but none above.
    std::bitset<256> held;
    // A release the tap took for the one ending its grab, left unanswered: the server does
    // not freeze after such a release, and an answer arriving once a new grab has started in
    // the same millisecond would act on that grab instead. Should the release not have ended
    // the grab after all, nothing else comes: after unansweredBound the tap answers it then
    // (an answer older than a grab begun since is ignored by the server).
    std::optional<xcb_timestamp_t> unanswered;
    std::chrono::steady_clock::time_point unansweredSince;
    // The handler's answers to reported presses whose core event may still come through a
    // grab, oldest first. A press the pointer dropped or no grab caught never comes: the
    // oldest go once there are more than a few.
    struct Decision {
        std::uint32_t button;
        xcb_timestamp_t time;
        bool keep;
    };
    std::deque<Decision> decisions;
    // Buttons whose press had no raw twin and was reported from its core event: the core
    // release reports the release too.
    std::bitset<256> coreReported;
    // The keyboard's modifier state as XKB last reported it, in order with the raw events.
    std::uint8_t mods = 0;
    std::vector<std::uint8_t> map;  // physical button → logical, index = physical − 1
    ~Session() {
        if (wake >= 0) close(wake);
    }

    xcb_connection_t* c() const { return display->connection(); }
    xcb_connection_t* rc() const { return rawDisplay->connection(); }

    void readMapping() {
        Reply<xcb_get_pointer_mapping_reply_t> reply(
            xcb_get_pointer_mapping_reply(c(), xcb_get_pointer_mapping(c()), nullptr));
        map.clear();
        if (!reply) return;
        const auto* data = xcb_get_pointer_mapping_map(reply.get());
        map.assign(data, data + xcb_get_pointer_mapping_map_length(reply.get()));
    }

    std::uint32_t logical(std::uint32_t physical) const {
        if (physical >= 1 && physical <= map.size() && map[physical - 1] != 0)
            return map[physical - 1];
        return physical;
    }

    void allow(std::uint8_t mode, xcb_timestamp_t time) {
        xcb_allow_events(c(), mode, time);
        xcb_flush(c());
    }

    // Reports a press from the raw connection and keeps the answer for its core event.
    void rawPress(const xcb_input_raw_button_press_event_t& raw) {
        const std::uint32_t button = logical(raw.detail);
        if (isWheel(button)) return;
        bool keep = false;
        if (auto system = systemButton(button)) {
            keep = handler(pressType(*system),
                           MouseEvent{*system, flagsFromXState(mods), steadyTimestamp(raw.time)});
        }
        decisions.push_back({button, raw.time, keep});
        coreReported.reset(button);
        constexpr std::size_t kept = 64;
        if (decisions.size() > kept) decisions.pop_front();
    }

    void rawRelease(const xcb_input_raw_button_release_event_t& raw) {
        auto system = systemButton(logical(raw.detail));
        if (!system) return;
        (void)handler(releaseType(*system),
                      MouseEvent{*system, flagsFromXState(mods), steadyTimestamp(raw.time)});
    }

    void dispatchRaw(const xcb_generic_event_t& event) {
        if (xkbEvent && event.response_type == xkbEvent) {
            const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
            if (state.xkbType == XCB_XKB_STATE_NOTIFY) mods = state.mods;
            return;
        }
        if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (generic.extension != xinput) return;
        if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS)
            rawPress(reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event));
        else if (generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE)
            rawRelease(reinterpret_cast<const xcb_input_raw_button_release_event_t&>(event));
    }

    // Handles what the raw connection holds, without waiting. queuedOnly: what xcb has
    // already read from the socket.
    void drainRaw(bool queuedOnly) {
        for (;;) {
            Reply<xcb_generic_event_t> event{queuedOnly ? xcb_poll_for_queued_event(rc())
                                                        : xcb_poll_for_event(rc())};
            if (!event) return;
            dispatchRaw(*event);
        }
    }

    std::optional<bool> takeDecision(std::uint32_t button, xcb_timestamp_t time) {
        for (auto it = decisions.begin(); it != decisions.end(); ++it) {
            if (it->button != button || it->time != time) continue;
            const bool keep = it->keep;
            // Core events come in the devices' order: nothing before this one will follow.
            decisions.erase(decisions.begin(), it + 1);
            return keep;
        }
        return std::nullopt;
    }

    // The answer given to a grabbed press's raw twin. The server sends the raw event before
    // the core one it leads to, so a round trip on the raw connection brings it if it is late.
    bool decision(const xcb_button_press_event_t& press) {
        drainRaw(false);
        if (auto keep = takeDecision(press.detail, press.time)) return *keep;
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(rc(), xcb_get_input_focus(rc()), nullptr));
        drainRaw(true);
        if (auto keep = takeDecision(press.detail, press.time)) return *keep;
        // No raw twin came (as may be for a press emulated from a touch): the core events
        // report this press and its release.
        auto button = systemButton(press.detail);
        if (!button) return false;
        coreReported.set(press.detail);
        return handler(pressType(*button), MouseEvent{*button, flagsFromXState(press.state),
                                                      steadyTimestamp(press.time)});
    }

    // A press that arrived through one of the grabs: the pointer is frozen until answered.
    void decideGrabbed(const xcb_button_press_event_t& press) {
        held.set(press.detail);
        const bool keep = !isWheel(press.detail) && decision(press);
        // Keeping thaws the pointer up to the next button event, which is then decided too.
        // Replaying ends the grab and hands the press to the application under the pointer.
        // The server's own time: an event's time is at times refused as being ahead of it,
        // which would leave the pointer frozen.
        allow(keep ? XCB_ALLOW_SYNC_POINTER : XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
        if (!keep) held.reset();
    }

    // Inside a kept press's grab every button event freezes the pointer until answered, but
    // for the last release, which ends the grab and is not answered. The others are answered
    // with their own time, which no grab started before them can refuse.
    void coreRelease(const xcb_button_release_event_t& up) {
        if (coreReported.test(up.detail)) {
            coreReported.reset(up.detail);
            if (auto system = systemButton(up.detail))
                (void)handler(releaseType(*system), MouseEvent{*system, flagsFromXState(up.state),
                                                               steadyTimestamp(up.time)});
        }
        held.reset(up.detail);
        // The event's state holds the buttons down before it; the bitset the others.
        const std::uint16_t others =
            up.state & 0x1f00 &
            ~(up.detail >= 1 && up.detail <= 5 ? XCB_BUTTON_MASK_1 << (up.detail - 1) : 0);
        if (held.any() || others != 0) {
            allow(XCB_ALLOW_SYNC_POINTER, up.time);
            return;
        }
        unanswered = up.time;
        unansweredSince = std::chrono::steady_clock::now();
    }

    // Answers the release left unanswered once it is clear nothing came after it.
    void answerUnanswered() {
        if (unanswered) allow(XCB_ALLOW_SYNC_POINTER, *unanswered);
        unanswered.reset();
    }

    void dispatch(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7f) {
            case XCB_BUTTON_PRESS:
                // A grab's event after the last release shows that release ended the grab.
                unanswered.reset();
                decideGrabbed(reinterpret_cast<const xcb_button_press_event_t&>(event));
                return;
            case XCB_BUTTON_RELEASE:
                unanswered.reset();
                coreRelease(reinterpret_cast<const xcb_button_release_event_t&>(event));
                return;
            case XCB_MAPPING_NOTIFY:
                if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request ==
                    XCB_MAPPING_POINTER)
                    readMapping();
                return;
            default:
                return;
        }
    }

    // Sets up the raw selection, then the grabs, so that no press is grabbed unreported.
    // Empty on success, else why not.
    std::string setUp() {
        const auto* extension = xcb_get_extension_data(rc(), &xcb_input_id);
        if (!extension || !extension->present) return "The X display has no XInput extension.";
        xinput = extension->major_opcode;
        Reply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
            rc(), xcb_input_xi_query_version(rc(), 2, 2), nullptr));
        if (!version || version->major_version < 2 ||
            (version->major_version == 2 && version->minor_version < 2))
            return "The X display lacks XInput 2.2.";
        readMapping();

        const auto* xkb = xcb_get_extension_data(rc(), &xcb_xkb_id);
        if (!xkb || !xkb->present) return "The X display has no XKB extension.";
        Reply<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(rc(), xcb_xkb_use_extension(rc(), 1, 0), nullptr));
        if (!use || !use->supported) return "The X display lacks XKB 1.0.";
        xkbEvent = xkb->first_event;

        std::vector<xcb_void_cookie_t> selections;
        selections.push_back(xcb_xkb_select_events_checked(
            rc(), XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0,
            XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr));
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } selection{
            {XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
        selections.push_back(
            xcb_input_xi_select_events_checked(rc(), rawDisplay->root(), 1, &selection.head));
        bool refused = false;
        for (auto cookie : selections) {
            Reply<xcb_generic_error_t> failure(xcb_request_check(rc(), cookie));
            if (failure) refused = true;
        }
        if (refused) return "The X display refused to report mouse buttons.";
        Reply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
            rc(), xcb_xkb_get_state(rc(), XCB_XKB_ID_USE_CORE_KBD), nullptr));
        if (state) mods = state->mods;

        std::vector<xcb_void_cookie_t> grabs;
        const xcb_window_t root = display->root();
        const auto mask =
            static_cast<std::uint16_t>(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE);
        for (std::uint32_t button = 2; button <= 255; ++button) {
            if (isWheel(button)) continue;
            grabs.push_back(xcb_grab_button_checked(
                c(), 0, root, mask, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                static_cast<std::uint8_t>(button), XCB_MOD_MASK_ANY));
        }
        // The primary button only with all four modifiers, whatever locks are on.
        for (unsigned subset = 0; subset < (1u << otherMods.size()); ++subset) {
            std::uint16_t mods = emergencyMods;
            for (std::size_t bit = 0; bit < otherMods.size(); ++bit)
                if (subset & (1u << bit)) mods |= otherMods[bit];
            grabs.push_back(xcb_grab_button_checked(c(), 0, root, mask, XCB_GRAB_MODE_SYNC,
                                                    XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 1,
                                                    mods));
        }
        for (auto cookie : grabs) {
            Reply<xcb_generic_error_t> failure(xcb_request_check(c(), cookie));
            if (failure) refused = true;
        }
        if (refused) return "Another program holds the mouse buttons.";
        return {};
    }
};

X11EventTap::X11EventTap(std::string display) : display_(std::move(display)) {}

X11EventTap::~X11EventTap() {
    stop();
}

bool X11EventTap::start(Handler handler) {
    std::lock_guard lock(mutex_);
    if (session_) return true;
    auto session = std::make_unique<Session>();
    std::string failure;
    session->display = Display::open(display_, failure);
    if (!session->display) {
        error_ = failure;
        return false;
    }
    session->rawDisplay = Display::open(display_, failure);
    if (!session->rawDisplay) {
        error_ = failure;
        return false;
    }
    session->handler = std::move(handler);
    session->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->wake < 0) {
        error_ = "The tap thread can’t be woken.";
        return false;
    }
    failure = session->setUp();
    if (!failure.empty()) {
        error_ = failure;
        return false;  // closing the connection drops whatever grabs were made
    }
    session->display->flush();
    error_.clear();
    session_ = std::move(session);
    running_ = true;
    thread_ = std::thread([this, raw = session_.get()] { run(*raw); });
    return true;
}

void X11EventTap::stop() {
    std::unique_ptr<Session> session;
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (!session_) return;
        const std::uint64_t one = 1;
        (void)!write(session_->wake, &one, sizeof one);
        session = std::move(session_);
        thread = std::move(thread_);
        running_ = false;
    }
    if (thread.joinable()) thread.join();
    // The connection closes with the session, and with it every grab.
}

bool X11EventTap::running() const {
    return running_;
}

std::string X11EventTap::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void X11EventTap::run(Session& session) {
    const int fd = xcb_get_file_descriptor(session.c());
    const int rawFd = xcb_get_file_descriptor(session.rc());
    for (;;) {
        // The grabs first: a frozen pointer waits for their answers.
        if (Reply<xcb_generic_event_t> event{xcb_poll_for_event(session.c())}) {
            session.dispatch(*event);
            continue;
        }
        if (Reply<xcb_generic_event_t> event{xcb_poll_for_event(session.rc())}) {
            session.dispatchRaw(*event);
            continue;
        }
        if (xcb_connection_has_error(session.c()) || xcb_connection_has_error(session.rc())) break;
        int timeout = -1;
        if (session.unanswered) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                session.unansweredSince + unansweredBound - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                session.answerUnanswered();
                continue;
            }
            timeout = static_cast<int>(left.count()) + 1;
        }
        pollfd fds[3] = {{fd, POLLIN, 0}, {rawFd, POLLIN, 0}, {session.wake, POLLIN, 0}};
        if (poll(fds, 3, timeout) < 0 && errno != EINTR) break;
        if (fds[2].revents & POLLIN) return;
    }
    // The display went away: no grab is left, and the tap no longer runs.
    running_ = false;
}

}  // namespace vostrel::x11
