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
#include <optional>

#include "model/keycodes.hpp"
#include "platform/x11/button_mapping.hpp"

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
    std::unique_ptr<Display> display;
    Handler handler;
    int wake = -1;
    std::uint8_t xinput = 0;    // major opcode of XInput
    std::uint8_t xkbEvent = 0;  // first event number of XKB
    // The logical X buttons down, from raw events while no grab of ours is active and from
    // the core events of our grabs (which then take the raw ones' place).
    std::bitset<256> held;
    // A release the tap took for the one ending its grab, left unanswered: the server does
    // not freeze after such a release, and an answer arriving once a new grab has started in
    // the same millisecond would act on that grab instead. Should the release not have ended
    // the grab after all, nothing else comes: after unansweredBound the tap answers it then.
    std::optional<xcb_timestamp_t> unanswered;
    std::chrono::steady_clock::time_point unansweredSince;
    // The keyboard's modifier state as XKB last reported it, in order with the button events.
    std::uint8_t mods = 0;
    std::vector<std::uint8_t> map;  // physical button → logical, index = physical − 1
    std::deque<Reply<xcb_generic_event_t>> pending;
    ~Session() {
        if (wake >= 0) close(wake);
    }

    xcb_connection_t* c() const { return display->connection(); }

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

    // Moves what the socket already holds into pending, without waiting.
    void readAvailable(bool queuedOnly) {
        for (;;) {
            xcb_generic_event_t* event =
                queuedOnly ? xcb_poll_for_queued_event(c()) : xcb_poll_for_event(c());
            if (!event) return;
            pending.emplace_back(event);
        }
    }

    bool isRaw(const xcb_generic_event_t& event) const {
        if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return false;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        return generic.extension == xinput && (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS ||
                                               generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE);
    }

    // Takes the core twin of a raw event out of pending: the core event of this type, button
    // and time that the server queued right behind the raw one, before any later raw event.
    Reply<xcb_button_press_event_t> takeTwin(std::uint8_t type, std::uint32_t button,
                                             xcb_timestamp_t time) {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (isRaw(**it)) return nullptr;
            if (((*it)->response_type & 0x7f) != type) continue;
            // Press and release events share one layout.
            auto* core = reinterpret_cast<xcb_button_press_event_t*>(it->get());
            if (core->detail != button || core->time != time) continue;
            Reply<xcb_button_press_event_t> found(
                reinterpret_cast<xcb_button_press_event_t*>(it->release()));
            pending.erase(it);
            return found;
        }
        return nullptr;
    }

    void allow(std::uint8_t mode, xcb_timestamp_t time) {
        xcb_allow_events(c(), mode, time);
        xcb_flush(c());
    }

    // A press that arrived through one of the grabs: the pointer is frozen until answered.
    void decideGrabbed(const xcb_button_press_event_t& press) {
        auto button = systemButton(press.detail);
        bool keep = false;
        if (button) {
            keep = handler(pressType(*button), MouseEvent{*button, flagsFromXState(press.state),
                                                          steadyTimestamp(press.time)});
        }
        // The grab lasts until every button is up, those held before it included.
        for (unsigned b = 1; b <= 5; ++b)
            if (press.state & (XCB_BUTTON_MASK_1 << (b - 1))) held.set(b);
        held.set(press.detail);
        // Keeping thaws the pointer up to the next button event, which is then decided too.
        // The server's own time: an event's time is at times refused as being ahead of it,
        // which would leave the pointer frozen.
        allow(keep ? XCB_ALLOW_SYNC_POINTER : XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
    }

    void rawPress(const xcb_input_raw_button_press_event_t& raw) {
        const std::uint32_t button = logical(raw.detail);
        if (isWheel(button)) return;
        held.set(button);
        readAvailable(false);
        auto core = takeTwin(XCB_BUTTON_PRESS, button, raw.time);
        if (!core) {
            // A grab's press is queued before any reply to a later request: one round trip
            // tells a grabbed press from one the grabs let through.
            Reply<xcb_get_input_focus_reply_t> sync(
                xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
            readAvailable(true);
            core = takeTwin(XCB_BUTTON_PRESS, button, raw.time);
        }
        if (core) {
            // A passive grab starts only on a press with no other button down: whatever the
            // tap took for held is up by now.
            held.reset();
            decideGrabbed(*core);
            return;
        }
        auto system = systemButton(button);
        if (!system) return;
        const std::uint64_t flags = flagsFromXState(mods);
        (void)handler(pressType(*system), MouseEvent{*system, flags, steadyTimestamp(raw.time)});
    }

    void release(std::uint32_t button, xcb_timestamp_t time, std::uint16_t state) {
        if (isWheel(button)) return;
        auto system = systemButton(button);
        if (!system) return;
        (void)handler(releaseType(*system),
                      MouseEvent{*system, flagsFromXState(state), steadyTimestamp(time)});
    }

    // Inside a kept press's grab every button event freezes the pointer until answered, but
    // for the last release, which ends the grab and is not answered. The others are answered
    // with their own time, which no grab started before them can refuse.
    void endOfGrabRelease(std::uint32_t button, xcb_timestamp_t time, std::uint16_t state) {
        held.reset(button);
        // The event's state holds the buttons down before it; the bitset the others.
        const std::uint16_t others =
            state & 0x1f00 & ~(button >= 1 && button <= 5 ? XCB_BUTTON_MASK_1 << (button - 1) : 0);
        if (held.any() || others != 0) {
            allow(XCB_ALLOW_SYNC_POINTER, time);
            return;
        }
        unanswered = time;
        unansweredSince = std::chrono::steady_clock::now();
    }

    void coreRelease(const xcb_button_release_event_t& up) {
        release(up.detail, up.time, up.state);
        endOfGrabRelease(up.detail, up.time, up.state);
    }

    // The server sends this client no raw events while its own grab is active, and core
    // events only then; should both ever come, the raw one reports and the twin only thaws.
    void rawRelease(const xcb_input_raw_button_release_event_t& raw) {
        const std::uint32_t button = logical(raw.detail);
        release(button, raw.time, 0);
        readAvailable(false);
        if (auto twin = takeTwin(XCB_BUTTON_RELEASE, button, raw.time))
            endOfGrabRelease(button, twin->time, twin->state);
        else
            held.reset(button);
    }

    // Answers the release left unanswered once it is clear nothing came after it.
    void answerUnanswered() {
        if (unanswered) allow(XCB_ALLOW_SYNC_POINTER, *unanswered);
        unanswered.reset();
    }

    void dispatch(const xcb_generic_event_t& event) {
        // A button event after the last release shows that release ended the grab: raw events
        // come only while no grab of ours is active, and a new grab's press behind its raw one.
        switch (event.response_type & 0x7f) {
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
                unanswered.reset();
                break;
            case XCB_GE_GENERIC:
                if (isRaw(event)) unanswered.reset();
                break;
            default:
                break;
        }
        if (xkbEvent && event.response_type == xkbEvent) {
            const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
            if (state.xkbType == XCB_XKB_STATE_NOTIFY) mods = state.mods;
            return;
        }
        switch (event.response_type & 0x7f) {
            case XCB_BUTTON_PRESS:
                decideGrabbed(reinterpret_cast<const xcb_button_press_event_t&>(event));
                return;
            case XCB_BUTTON_RELEASE:
                coreRelease(reinterpret_cast<const xcb_button_release_event_t&>(event));
                return;
            case XCB_MAPPING_NOTIFY:
                if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request ==
                    XCB_MAPPING_POINTER)
                    readMapping();
                return;
            case XCB_GE_GENERIC: {
                const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
                if (generic.extension != xinput) return;
                if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS)
                    rawPress(reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event));
                else if (generic.event_type == XCB_INPUT_RAW_BUTTON_RELEASE)
                    rawRelease(
                        reinterpret_cast<const xcb_input_raw_button_release_event_t&>(event));
                return;
            }
            default:
                return;
        }
    }

    // Sets up the grabs and the raw selection. Empty on success, else why not.
    std::string setUp() {
        const auto* extension = xcb_get_extension_data(c(), &xcb_input_id);
        if (!extension || !extension->present) return "The X display has no XInput extension.";
        xinput = extension->major_opcode;
        Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c(), xcb_input_xi_query_version(c(), 2, 2), nullptr));
        if (!version || version->major_version < 2 ||
            (version->major_version == 2 && version->minor_version < 2))
            return "The X display lacks XInput 2.2.";
        readMapping();

        const auto* xkb = xcb_get_extension_data(c(), &xcb_xkb_id);
        if (!xkb || !xkb->present) return "The X display has no XKB extension.";
        Reply<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(c(), xcb_xkb_use_extension(c(), 1, 0), nullptr));
        if (!use || !use->supported) return "The X display lacks XKB 1.0.";
        xkbEvent = xkb->first_event;

        std::vector<xcb_void_cookie_t> cookies;
        cookies.push_back(xcb_xkb_select_events_checked(
            c(), XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0,
            XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr));
        Reply<xcb_xkb_get_state_reply_t> state(
            xcb_xkb_get_state_reply(c(), xcb_xkb_get_state(c(), XCB_XKB_ID_USE_CORE_KBD), nullptr));
        if (state) mods = state->mods;
        const xcb_window_t root = display->root();
        const auto mask =
            static_cast<std::uint16_t>(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE);
        for (std::uint32_t button = 2; button <= 255; ++button) {
            if (isWheel(button)) continue;
            cookies.push_back(xcb_grab_button_checked(
                c(), 0, root, mask, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                static_cast<std::uint8_t>(button), XCB_MOD_MASK_ANY));
        }
        // The primary button only with all four modifiers, whatever locks are on.
        for (unsigned subset = 0; subset < (1u << otherMods.size()); ++subset) {
            std::uint16_t mods = emergencyMods;
            for (std::size_t bit = 0; bit < otherMods.size(); ++bit)
                if (subset & (1u << bit)) mods |= otherMods[bit];
            cookies.push_back(xcb_grab_button_checked(c(), 0, root, mask, XCB_GRAB_MODE_SYNC,
                                                      XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 1,
                                                      mods));
        }

        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } selection{
            {XCB_INPUT_DEVICE_ALL_MASTER, 1},
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
        cookies.push_back(xcb_input_xi_select_events_checked(c(), root, 1, &selection.head));

        bool refused = false;
        for (auto cookie : cookies) {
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
    for (;;) {
        if (!session.pending.empty()) {
            auto event = std::move(session.pending.front());
            session.pending.pop_front();
            session.dispatch(*event);
            continue;
        }
        if (Reply<xcb_generic_event_t> event{xcb_poll_for_event(session.c())}) {
            session.dispatch(*event);
            continue;
        }
        if (xcb_connection_has_error(session.c())) break;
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
        pollfd fds[2] = {{fd, POLLIN, 0}, {session.wake, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) return;
    }
    // The display went away: no grab is left, and the tap no longer runs.
    running_ = false;
}

}  // namespace vostrel::x11
