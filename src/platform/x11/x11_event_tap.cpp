#include "platform/x11/x11_event_tap.hpp"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include "platform/x11/xkb.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "model/keycodes.hpp"
#include "platform/x11/button_mapping.hpp"
#include "platform/x11/event_time.hpp"
#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {
namespace {

// How long a release taken for the last of a grab waits for a sign that it was before it is
// answered anyway: a wrong guess then costs a short stall, never a frozen pointer.
constexpr std::chrono::milliseconds unansweredBound{250};
// How long a raw press waits for the core event of the grab it may have started.
constexpr int coreWait = 2;
// The four modifiers of the emergency click, in the core protocol's mask.
constexpr std::uint16_t emergencyMods = xShift | xControl | xMod1 | xMod4;

using Event = Reply<xcb_generic_event_t>;
using XButtons = std::bitset<256>;

bool isWheel(std::uint32_t button) {
    return button >= 4 && button <= 7;
}

std::uint64_t steadyNow() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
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

XButtons xButtons(const ButtonSet& buttons) {
    XButtons result;
    for (std::size_t button = 0; button < buttons.size(); ++button)
        if (buttons.test(button))
            if (auto x = xButton(static_cast<std::int64_t>(button))) result.set(*x);
    return result;
}

ButtonSet systemButtons(const XButtons& buttons) {
    ButtonSet result;
    for (std::uint32_t button = 0; button < buttons.size(); ++button)
        if (buttons.test(button))
            if (auto system = systemButton(button)) result.set(static_cast<std::size_t>(*system));
    return result;
}

}  // namespace

struct X11EventTap::Session {
    // Raw events come on the second connection: a client gets none during its own grab, and a
    // frozen pointer drops events. The handler hears the raw events; the core events of the
    // grabs only say which presses a grab caught.
    std::unique_ptr<Display> display;
    std::unique_ptr<Display> rawDisplay;
    Handler handler;
    int wake = -1;
    std::uint8_t xinput = 0;         // major opcode of XInput
    std::uint8_t xkbEvent = 0;       // first event number of XKB, on the raw connection
    std::uint16_t xtestPointer = 0;  // the XTest pointer device, source of our own clicks

    // Events read but not yet handled, each connection's in its own order.
    std::deque<Event> raws;
    std::deque<Event> cores;

    // The X buttons our passive grabs hold, and those wanted that another client held.
    XButtons grabbed;
    XButtons refused;
    // Of the grabbed, those whose grabs let the pointer move on at once.
    XButtons async;
    // What was last asked for.
    XButtons lastWanted, lastAlways;

    // What the raw events say, which is the order the server handles the pointer's events in:
    // how many devices hold each button, and whether a grab of ours is active.
    std::array<std::uint8_t, 256> down{};
    bool inGrab = false;

    // The buttons down inside the grab of ours that is active, from its core events; empty
    // when none is. The events' state carries buttons 1 to 5 too, but none above.
    XButtons held;
    // The active grab of ours was started by a press whose grab does not freeze the pointer.
    bool grabAsync = false;
    // Presses passed inside a kept grab. Replaying one would end the grab and hand the held
    // buttons' releases to the application without their presses, so it is kept too and
    // clicked again once the grab is over.
    std::vector<std::uint32_t> deferred;
    // Presses and releases of our own clicks whose raw twins are still to come.
    std::array<std::uint8_t, 256> own{};

    // The release taken to end the grab, answered only once a later event shows it did, or
    // after unansweredBound: an answer to it could act on a grab begun in the same millisecond.
    std::optional<xcb_timestamp_t> unanswered;
    std::chrono::steady_clock::time_point unansweredSince;
    // The handler's answers to reported presses whose core event may still come through a
    // grab, oldest first. A press the pointer dropped or no grab caught never comes: the
    // oldest go once there are more than a few.
    struct Decision {
        std::uint32_t button;
        xcb_timestamp_t time;
        bool keep;
        bool caught = true;  // a grab of ours was taken to catch it
    };
    std::deque<Decision> decisions;
    // Presses that started a grab, decided from their core events before their raw twins came.
    std::deque<Decision> early;
    // The raw press being decided, while the core events are looked through for its twin.
    std::optional<Decision> examining;
    // Buttons whose press had no raw twin and was reported from its core event: the core
    // release reports the release too.
    XButtons coreReported;
    // Whether the raw button events are selected. Without them, while nothing is grabbed and
    // nothing is to be reported, a press wakes nobody.
    bool raw = true;
    // Whether they are wanted: to report every press, or for our grabs.
    bool wantRaw = true;
    // The keyboard's modifier state as XKB last reported it, in order with the raw events.
    std::uint8_t mods = 0;
    std::vector<std::uint8_t> map;  // physical button → logical, index = physical − 1
    EventClock clock;

    ~Session() {
        if (wake >= 0) close(wake);
    }

    xcb_connection_t* c() const { return display->connection(); }
    xcb_connection_t* rc() const { return rawDisplay->connection(); }

    std::uint64_t steadyTimestamp(xcb_timestamp_t time) { return clock.steady(time, steadyNow()); }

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

    bool anyDown() const {
        return std::any_of(down.begin(), down.end(), [](std::uint8_t n) { return n > 0; });
    }

    void allow(std::uint8_t mode, xcb_timestamp_t time) {
        xcb_allow_events(c(), mode, time);
        xcb_flush(c());
    }

    // Reads what has arrived on both connections, without waiting.
    void fill() {
        while (Event event{xcb_poll_for_event(c())}) cores.push_back(std::move(event));
        while (Event event{xcb_poll_for_event(rc())}) raws.push_back(std::move(event));
    }

    void roundTrip(xcb_connection_t* connection) {
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        fill();
    }

    // Grabs what is wanted and lets go of the rest. A button another client holds stays
    // ungrabbed: its presses are then reported as ones that cannot be kept. A button every
    // press of which is kept is grabbed without freezing the pointer, for every modifier
    // state but those with the four emergency modifiers, whose presses are never held up.
    void regrab(const XButtons& wanted, const XButtons& always) {
        lastWanted = wanted;
        lastAlways = always;
        const xcb_window_t root = display->root();
        std::vector<std::pair<std::uint32_t, xcb_void_cookie_t>> grabs;
        for (std::uint32_t button = 1; button < wanted.size(); ++button) {
            const bool want = wanted.test(button) && !isWheel(button);
            const bool free = want && always.test(button);
            if (want == grabbed.test(button) && (!want || free == async.test(button))) continue;
            const auto detail = static_cast<std::uint8_t>(button);
            if (grabbed.test(button)) {
                xcb_ungrab_button(c(), detail, root, XCB_MOD_MASK_ANY);
                grabbed.reset(button);
                async.reset(button);
            }
            if (!want) continue;
            if (!free) {
                grabs.emplace_back(button,
                                   grabButton(detail, XCB_GRAB_MODE_SYNC, XCB_MOD_MASK_ANY));
                continue;
            }
            async.set(button);
            // One grab for every state, less the emergency ones let go of: the server keeps it
            // as a single grab with exceptions. It looks through the root window's grabs at
            // every button and key press, before the event goes anywhere, and a grab for each
            // of the 240 states would cost each such press as many comparisons.
            grabs.emplace_back(button, grabButton(detail, XCB_GRAB_MODE_ASYNC, XCB_MOD_MASK_ANY));
            for (unsigned mods = 0; mods < 256; ++mods)
                if ((mods & emergencyMods) == emergencyMods)
                    xcb_ungrab_button(c(), detail, root, static_cast<std::uint16_t>(mods));
        }
        XButtons failed = checkGrabs(grabs);
        // Another client may hold the button in an emergency state alone, which the grab for
        // every state overlaps: then each of the others is grabbed on its own.
        grabs.clear();
        for (std::uint32_t button = 1; button < failed.size(); ++button) {
            if (!failed.test(button) || !async.test(button)) continue;
            failed.reset(button);
            const auto detail = static_cast<std::uint8_t>(button);
            for (unsigned mods = 0; mods < 256; ++mods)
                if ((mods & emergencyMods) != emergencyMods)
                    grabs.emplace_back(button, grabButton(detail, XCB_GRAB_MODE_ASYNC,
                                                          static_cast<std::uint16_t>(mods)));
        }
        failed |= checkGrabs(grabs);
        // A button refused in any modifier state is let go of whole, and tried again later.
        for (std::uint32_t button = 1; button < failed.size(); ++button) {
            if (!failed.test(button)) continue;
            xcb_ungrab_button(c(), static_cast<std::uint8_t>(button), root, XCB_MOD_MASK_ANY);
            grabbed.reset(button);
            async.reset(button);
        }
        refused = wanted & ~grabbed;
        for (std::uint32_t wheel = 4; wheel <= 7; ++wheel) refused.reset(wheel);
        xcb_flush(c());
    }

    // Selects the raw button events or lets them go. Whatever was counted from them starts
    // again: a change is made while no button of ours is held.
    void hear(bool on) {
        if (on == raw) return;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                    on ? static_cast<std::uint32_t>(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE)
                       : 0u};
        xcb_input_xi_select_events(rc(), rawDisplay->root(), 1, &selection.head);
        roundTrip(rc());
        // Raw button events read before the change belong to the other way of counting.
        std::erase_if(raws, [&](const Event& event) {
            return (event->response_type & 0x7f) == XCB_GE_GENERIC;
        });
        raw = on;
        down.fill(0);
        own.fill(0);
        inGrab = false;
        early.clear();
    }

    xcb_void_cookie_t grabButton(std::uint8_t detail, std::uint8_t mode, std::uint16_t mods) {
        const auto mask =
            static_cast<std::uint16_t>(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE);
        return xcb_grab_button_checked(c(), 0, display->root(), mask, mode, XCB_GRAB_MODE_ASYNC,
                                       XCB_NONE, XCB_NONE, detail, mods);
    }

    // The buttons some of whose grabs were refused; all of them count as grabbed until let go.
    XButtons checkGrabs(const std::vector<std::pair<std::uint32_t, xcb_void_cookie_t>>& grabs) {
        XButtons failed;
        for (auto [button, cookie] : grabs) {
            Reply<xcb_generic_error_t> failure(xcb_request_check(c(), cookie));
            if (failure) failed.set(button);
            grabbed.set(button);
        }
        return failed;
    }

    // The answer for a core press. Presses of one button within one millisecond share a
    // time: a grab caught this one, so it is the one taken to be caught rather than an
    // earlier one no grab caught; a press that starts a grab can only be such a one.
    std::optional<bool> takeDecision(std::uint32_t button, xcb_timestamp_t time,
                                     bool startsGrab = false) {
        auto match = [&](const Decision& d) {
            return d.button == button && d.time == time && (d.caught || !startsGrab);
        };
        auto first = std::find_if(decisions.begin(), decisions.end(), match);
        auto caught = std::find_if(first, decisions.end(),
                                   [&](const Decision& d) { return match(d) && d.caught; });
        if (caught != decisions.end()) first = caught;
        for (auto it = first; it != decisions.end(); ++it) {
            if (!match(*it)) continue;
            const bool keep = it->keep;
            // Core events come in the devices' order: nothing before this one will follow.
            decisions.erase(decisions.begin(), it + 1);
            return keep;
        }
        return std::nullopt;
    }

    void decide(std::uint32_t button, xcb_timestamp_t time, bool keep, bool caught = true) {
        decisions.push_back({button, time, keep, caught});
        constexpr std::size_t kept = 64;
        if (decisions.size() > kept) decisions.pop_front();
    }

    // The core press of a grab that starts with this press, already read.
    bool grabStarts(std::uint32_t button, xcb_timestamp_t time) const {
        return std::any_of(cores.begin(), cores.end(), [&](const Event& event) {
            if ((event->response_type & 0x7f) != XCB_BUTTON_PRESS) return false;
            const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(*event);
            return press.detail == button && press.time == time;
        });
    }

    // The head of the core queue is a press still waiting for its raw twin's answer.
    bool coreWaits() const {
        if (cores.empty() || (cores.front()->response_type & 0x7f) != XCB_BUTTON_PRESS)
            return false;
        const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(*cores.front());
        return std::none_of(decisions.begin(), decisions.end(), [&](const Decision& d) {
            return d.button == press.detail && d.time == press.time && (d.caught || held.any());
        });
    }

    // Whether one of our grabs catches this press. Inside a kept grab every press comes to
    // us; otherwise only a grabbed button's, with no other button down, and not while another
    // client holds the pointer, which only the core events tell.
    bool caught(std::uint32_t button, xcb_timestamp_t time) {
        if (inGrab) return true;
        if (!grabbed.test(button) || anyDown()) return false;
        if (async.test(button) && (mods & emergencyMods) == emergencyMods) return false;
        // Answer what came before, then ask the server: once it has answered with nothing
        // left to answer, any grab this press started has delivered it. A core press waiting
        // for its answer comes before this one in the server's order, and it waits for the
        // raw events before this: this press is not ours.
        bool synced = false;
        bool waited = false;
        for (;;) {
            if (grabStarts(button, time)) return true;
            if (coreWaits()) return false;
            if (!cores.empty()) {
                dispatchCores();
                synced = false;
                continue;
            }
            if (synced) return false;
            // The server writes the raw event first and the core event of a grab it started
            // right after: wait a moment for it before a round trip, which a busy server
            // answers late while the pointer stays frozen.
            if (!waited) {
                waited = true;
                pollfd fd{xcb_get_file_descriptor(c()), POLLIN, 0};
                if (poll(&fd, 1, coreWait) > 0) {
                    fill();
                    continue;
                }
            }
            roundTrip(c());
            synced = true;
        }
    }

    bool ownEvent(const xcb_input_raw_button_press_event_t& raw, std::uint32_t button) {
        if (raw.sourceid != xtestPointer || own[button] == 0) return false;
        --own[button];
        return true;
    }

    void rawPress(const xcb_input_raw_button_press_event_t& raw) {
        const std::uint32_t button = logical(raw.detail);
        if (isWheel(button) || button >= down.size()) return;
        if (ownEvent(raw, button)) {
            // Our own click of a passed press: should a grab catch it, it passes again.
            decide(button, raw.time, false);
            ++down[button];
            return;
        }
        if (decidedEarly(button, raw.time)) {
            ++down[button];
            return;
        }
        // Its core twin, should it be read meanwhile, waits for this decision.
        examining = Decision{button, raw.time, false};
        const bool ours = caught(button, raw.time);
        examining.reset();
        bool keep = false;
        if (auto system = systemButton(button)) {
            MouseEvent event{*system, flagsFromXState(mods), steadyTimestamp(raw.time)};
            event.keepable = ours;
            keep = swallowed(handler, pressType(*system), event) && ours;
        }
        decide(button, raw.time, keep, ours);
        if (keep) inGrab = true;
        ++down[button];
    }

    void rawRelease(const xcb_input_raw_button_release_event_t& raw) {
        const std::uint32_t button = logical(raw.detail);
        if (isWheel(button) || button >= down.size()) return;
        if (down[button] > 0) --down[button];
        if (!anyDown()) inGrab = false;
        if (ownEvent(raw, button)) return;
        if (auto system = systemButton(button))
            (void)swallowed(handler, releaseType(*system),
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

    // A press that arrived through one of the grabs: the pointer is frozen until answered.
    void decideGrabbed(const xcb_button_press_event_t& press, bool keep) {
        const bool inside = held.any();
        if (!inside) grabAsync = async.test(press.detail);
        held.set(press.detail);
        // Inside a kept grab, or in a grab that did not wait for the answer, a passed press
        // can no longer be replayed: it is clicked again once the grab is over.
        if ((inside || grabAsync) && !keep) {
            deferred.push_back(press.detail);
            keep = true;
        }
        if (grabAsync) return;
        // Keeping thaws the pointer up to the next button event, which is then decided too.
        // Replaying ends the grab and hands the press to the application under the pointer.
        // The server's own time: an event's time is at times refused as being ahead of it,
        // which would leave the pointer frozen.
        allow(keep ? XCB_ALLOW_SYNC_POINTER : XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
        if (!keep) held.reset();
    }

    // A press with no raw twin (as may be for one emulated from a touch): its core events
    // report it and its release.
    bool coreDecision(const xcb_button_press_event_t& press) {
        auto button = systemButton(press.detail);
        if (!button) return false;
        coreReported.set(press.detail);
        return swallowed(handler, pressType(*button),
                         MouseEvent{*button, flagsFromXState(press.state),
                                    steadyTimestamp(press.time)});
    }

    bool decideFirst(const xcb_button_press_event_t& press) {
        bool keep = false;
        if (auto system = systemButton(press.detail)) {
            keep = swallowed(handler, pressType(*system),
                             MouseEvent{*system, flagsFromXState(press.state),
                                        steadyTimestamp(press.time)});
        }
        early.push_back({press.detail, press.time, keep});
        constexpr std::size_t kept = 64;
        if (early.size() > kept) early.pop_front();
        return keep;
    }

    // The raw twin of a press decided from its core event: counted, not reported again.
    bool decidedEarly(std::uint32_t button, xcb_timestamp_t time) {
        for (auto it = early.begin(); it != early.end(); ++it) {
            if (it->button != button || it->time != time) continue;
            if (it->keep) inGrab = true;
            early.erase(it);
            return true;
        }
        return false;
    }

    // Clicks again, now that the grab is over, what was passed inside it. A grabbed button is
    // let go of for its click, or the click would be caught again; the server handles the
    // click before the grab that follows it.
    void clickDeferred() {
        if (deferred.empty()) return;
        const xcb_window_t root = display->root();
        bool ungrabbed = false;
        for (std::uint32_t button : deferred) {
            if (!grabbed.test(button)) continue;
            xcb_ungrab_button(c(), static_cast<std::uint8_t>(button), root, XCB_MOD_MASK_ANY);
            grabbed.reset(button);
            async.reset(button);
            ungrabbed = true;
        }
        for (std::uint32_t button : deferred) {
            const auto detail = static_cast<std::uint8_t>(button);
            xcb_test_fake_input(c(), XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c(), XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                                0);
            // Our clicks come back as raw events from the XTest pointer.
            if (raw && xtestPointer != 0 && !isWheel(button) && own[button] < 254) own[button] += 2;
        }
        deferred.clear();
        if (ungrabbed) regrab(lastWanted, lastAlways);
        xcb_flush(c());
    }

    // Inside a kept press's grab every button event freezes the pointer until answered, but
    // for the last release, which ends the grab and is not answered. The others are answered
    // with their own time, which no grab started before them can refuse.
    void coreRelease(const xcb_button_release_event_t& up) {
        if (coreReported.test(up.detail)) {
            coreReported.reset(up.detail);
            if (auto system = systemButton(up.detail))
                (void)swallowed(handler, releaseType(*system),
                                MouseEvent{*system, flagsFromXState(up.state),
                                           steadyTimestamp(up.time)});
        }
        held.reset(up.detail);
        // The event's state holds the buttons down before it; the bitset the others.
        const std::uint16_t others =
            up.state & 0x1f00 &
            ~(up.detail >= 1 && up.detail <= 5 ? XCB_BUTTON_MASK_1 << (up.detail - 1) : 0);
        if (held.any() || others != 0) {
            if (!grabAsync) allow(XCB_ALLOW_SYNC_POINTER, up.time);
            return;
        }
        if (grabAsync) {
            grabAsync = false;
            clickDeferred();
            return;
        }
        unanswered = up.time;
        unansweredSince = std::chrono::steady_clock::now();
        clickDeferred();
    }

    // Answers the release left unanswered once it is clear nothing came after it.
    void answerUnanswered() {
        if (unanswered) allow(XCB_ALLOW_SYNC_POINTER, *unanswered);
        unanswered.reset();
    }

    // Handles the head of the core queue. False when it is a press whose raw twin has not
    // been answered yet.
    bool dispatchCore() {
        const xcb_generic_event_t& event = *cores.front();
        switch (event.response_type & 0x7f) {
            case XCB_BUTTON_PRESS: {
                const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
                auto keep = isWheel(press.detail)
                                ? std::optional<bool>(false)
                                : takeDecision(press.detail, press.time, held.none());
                // A press that starts a grab was caught, so it can be kept: decided at once,
                // without waiting for its raw twin, as the pointer waits for the answer.
                if (!keep && held.none()) {
                    // Unless raw events have come that may precede it: they are reported first.
                    while (Event raw{xcb_poll_for_event(rc())}) raws.push_back(std::move(raw));
                    if (raws.empty() && !(examining && examining->button == press.detail &&
                                          examining->time == press.time))
                        keep = decideFirst(press);
                }
                if (!keep) return false;
                // A grab's event after the last release shows that release ended the grab.
                unanswered.reset();
                decideGrabbed(press, *keep);
                break;
            }
            case XCB_BUTTON_RELEASE:
                unanswered.reset();
                coreRelease(reinterpret_cast<const xcb_button_release_event_t&>(event));
                break;
            case XCB_MAPPING_NOTIFY:
                if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request ==
                    XCB_MAPPING_POINTER)
                    readMapping();
                break;
            default:
                break;
        }
        cores.pop_front();
        return true;
    }

    void dispatchCores() {
        while (!cores.empty() && dispatchCore()) {
        }
    }

    // Handles everything read so far. The core events go first, as a frozen pointer waits for
    // their answers; a grabbed press waits for its raw twin, which always comes before it.
    void dispatchAll() {
        for (;;) {
            dispatchCores();
            if (!raws.empty()) {
                Event event = std::move(raws.front());
                raws.pop_front();
                dispatchRaw(*event);
                continue;
            }
            if (cores.empty()) return;
            // A grabbed press whose twin has not come: a round trip brings it if it is late.
            roundTrip(rc());
            if (!raws.empty()) continue;
            Event event = std::move(cores.front());
            cores.pop_front();
            const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(*event);
            unanswered.reset();
            decideGrabbed(press, coreDecision(press));
        }
    }

    // Sets up the raw selection, then the grabs, so that no press is grabbed unreported.
    // Empty on success, else why not.
    std::string setUp(const XButtons& wanted, const XButtons& always) {
        const auto* extension = xcb_get_extension_data(rc(), &xcb_input_id);
        if (!extension || !extension->present) return "The X display has no XInput extension.";
        xinput = extension->major_opcode;
        Reply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
            rc(), xcb_input_xi_query_version(rc(), 2, 2), nullptr));
        if (!version || version->major_version < 2 ||
            (version->major_version == 2 && version->minor_version < 2))
            return "The X display lacks XInput 2.2.";
        const auto* xtest = xcb_get_extension_data(c(), &xcb_test_id);
        if (!xtest || !xtest->present) return "The X display has no XTest extension.";
        findXTestPointer();
        readMapping();

        const auto* xkb = xcb_get_extension_data(rc(), &xcb_xkb_id);
        if (!xkb || !xkb->present) return "The X display has no XKB extension.";
        Reply<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(rc(), xcb_xkb_use_extension(rc(), 1, 0), nullptr));
        if (!use || !use->supported) return "The X display lacks XKB 1.0.";
        xkbEvent = xkb->first_event;

        std::vector<xcb_void_cookie_t> selections;
        selections.push_back(selectModifierNotify(rc()));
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

        regrab(wanted, always);
        if ((grabbed | ~wanted).all() == false) return "Another program holds the mouse buttons.";
        return {};
    }

    void findXTestPointer() {
        Reply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
            c(), xcb_input_xi_query_device(c(), XCB_INPUT_DEVICE_ALL), nullptr));
        if (!reply) return;
        auto infos = xcb_input_xi_query_device_infos_iterator(reply.get());
        for (; infos.rem; xcb_input_xi_device_info_next(&infos)) {
            if (infos.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) continue;
            const std::string_view name(xcb_input_xi_device_info_name(infos.data),
                                        xcb_input_xi_device_info_name_length(infos.data));
            constexpr std::string_view suffix = "XTEST pointer";
            if (name.size() >= suffix.size() &&
                name.substr(name.size() - suffix.size()) == suffix) {
                xtestPointer = infos.data->deviceid;
                return;
            }
        }
    }
};

X11EventTap::X11EventTap(std::string display) : display_(std::move(display)) {}

X11EventTap::~X11EventTap() {
    stop();
}

bool X11EventTap::start(Handler handler) {
    std::lock_guard lock(mutex_);
    if (session_ && running_) return true;
    // A tap whose thread ended by itself: its connections are already closed.
    if (thread_.joinable()) thread_.join();
    session_.reset();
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
    failure = session->setUp(xButtons(wanted_), xButtons(always_));
    if (!failure.empty()) {
        error_ = failure;
        return false;  // closing the connection drops whatever grabs were made
    }
    session->display->flush();
    error_.clear();
    grabbed_ = systemButtons(session->grabbed);
    session_ = std::move(session);
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this, raw = session_.get()] { run(*raw); });
    return true;
}

void X11EventTap::grab(const ButtonSet& buttons, const ButtonSet& always) {
    std::unique_lock lock(mutex_);
    if (wanted_ == buttons && always_ == always) return;
    wanted_ = buttons;
    always_ = always;
    applyAndWait(lock);
}

void X11EventTap::applyAndWait(std::unique_lock<std::mutex>& lock) {
    if (!session_ || !running_) return;
    const std::uint64_t asked = ++asked_;
    const std::uint64_t one = 1;
    (void)!write(session_->wake, &one, sizeof one);
    // Whatever comes after this call (a status, the next press) finds the grabs changed. The
    // tap thread never waits for this one, but on a loaded machine it may not run for far
    // longer than a frame; the bound only keeps this thread alive should the server hang.
    applied_.wait_for(lock, std::chrono::seconds(5),
                      [&] { return appliedCount_ >= asked || !running_; });
}

void X11EventTap::stop() {
    std::unique_ptr<Session> session;
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (!session_) return;
        stopping_ = true;
        const std::uint64_t one = 1;
        (void)!write(session_->wake, &one, sizeof one);
        session = std::move(session_);
        thread = std::move(thread_);
        running_ = false;
    }
    applied_.notify_all();
    if (thread.joinable()) thread.join();
    // The connection closes with the session, and with it every grab.
    std::lock_guard lock(mutex_);
    grabbed_.reset();
}

bool X11EventTap::running() const {
    return running_;
}

std::string X11EventTap::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void X11EventTap::applyWanted(Session& session) {
    XButtons wanted, always;
    std::uint64_t asked = 0;
    bool all = true;
    {
        std::lock_guard lock(mutex_);
        wanted = xButtons(wanted_);
        always = xButtons(always_);
        asked = asked_;
        all = reportAll_;
    }
    session.regrab(wanted, always);
    // With nothing grabbed nothing can be remapped, so an emergency press has nothing to
    // pause either: unreported, the raw events are not needed.
    session.wantRaw = all || wanted.any();
    // Changed only between grabs, so no press is counted one way and released the other.
    if (session.held.none()) session.hear(session.wantRaw);
    // Sent is not done: the server may serve another client's click before it reads these.
    // Once it answers, a click anyone makes after this call meets the new grabs.
    session.roundTrip(session.c());
    const ButtonSet held = systemButtons(session.grabbed);
    {
        std::lock_guard lock(mutex_);
        grabbed_ = held;
        appliedCount_ = asked;
    }
    applied_.notify_all();
}

void X11EventTap::reportAll(bool on) {
    std::unique_lock lock(mutex_);
    if (reportAll_ == on) return;
    reportAll_ = on;
    applyAndWait(lock);
}

ButtonSet X11EventTap::grabbed() const {
    std::lock_guard lock(mutex_);
    return grabbed_;
}

void X11EventTap::run(Session& session) {
    const int fd = xcb_get_file_descriptor(session.c());
    const int rawFd = xcb_get_file_descriptor(session.rc());
    applyWanted(session);
    for (;;) {
        session.fill();
        session.dispatchAll();
        if (session.wantRaw != session.raw && session.held.none()) session.hear(session.wantRaw);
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
        // A grab another client held when asked for is tried again now and then, until it
        // is ours or no longer wanted.
        const bool refused = session.refused.any();
        constexpr int retry = 500;
        if (refused && (timeout < 0 || timeout > retry)) timeout = retry;
        pollfd fds[3] = {{fd, POLLIN, 0}, {rawFd, POLLIN, 0}, {session.wake, POLLIN, 0}};
        const int ready = poll(fds, 3, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (ready == 0 && refused) applyWanted(session);
        if (fds[2].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!read(session.wake, &count, sizeof count);
            if (stopping_) return;
            applyWanted(session);
        }
    }
    // The display went away, or a connection failed: close both at once, so that no grab is
    // left to freeze the pointer, and tell the handler the tap is gone.
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        running_ = false;
        grabbed_.reset();
    }
    applied_.notify_all();
    session.display.reset();
    session.rawDisplay.reset();
    (void)swallowed(session.handler, MouseEventType::tapDisabledByTimeout, MouseEvent{});
}

}  // namespace vostrel::x11
