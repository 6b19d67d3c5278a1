#include "platform/x11/x11_event_tap.hpp"

#include <xcb/xtest.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <optional>

#include "model/keycodes.hpp"
#include "platform/x11/core_events.hpp"
#include "platform/x11/decision_queue.hpp"
#include "platform/x11/event_time.hpp"
#include "platform/x11/raw_events.hpp"
#include "platform/x11/tap_buttons.hpp"
#include "platform/x11/tap_grabs.hpp"
#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {
namespace {

// How long a raw press waits for the core event of the grab it may have started.
constexpr int coreWait = 2;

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

// The handler hears the raw events; the core events of the grabs say which presses a grab
// caught, and the queue matches the answers to them (doc/architecture.md, "The X11 back end").
struct X11EventTap::Session {
    Session(std::unique_ptr<Display> core, std::unique_ptr<Display> raw)
        : display(std::move(core)),
          rawDisplay(std::move(raw)),
          grabs(*display),
          cores(*display),
          raws(*rawDisplay) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (wake >= 0) close(wake);
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<Display> rawDisplay;
    TapGrabs grabs;
    CoreEvents cores;
    RawEvents raws;
    DecisionQueue queue;
    Handler handler;
    int wake = -1;

    // A grab of ours is active, as the raw events tell, which is the order the server
    // handles the pointer's events in.
    bool inGrab = false;
    // Buttons whose press had no raw twin and was reported from its core event: the core
    // release reports the release too.
    XButtons coreReported;
    // Whether the raw button events are wanted: to report every press, or for our grabs.
    bool wantRaw = true;
    // The buttons whose held presses get the pointer's motion, and the one held now.
    XButtons followed;
    std::optional<std::int64_t> following;
    EventClock clock;

    std::uint64_t steadyTimestamp(xcb_timestamp_t time) { return clock.steady(time, steadyNow()); }

    // Takes what has arrived on both connections; reads the sockets said to be ready.
    void fill(bool core = true, bool raw = true) {
        cores.read(core);
        raws.read(raw);
    }

    // Selects the raw button events or lets them go, between grabs.
    void hear(bool on) {
        if (on == raws.buttons()) return;
        raws.select(on, raws.motion());
        inGrab = false;
        queue.forgetEarly();
        track();
    }

    // Follows the first followed button held, with raw motion selected only meanwhile: with
    // none held, motion wakes nobody.
    void track() {
        following.reset();
        for (std::uint32_t button = 1; button < followed.size() && !following; ++button)
            if (followed.test(button) && raws.down(button)) following = systemButton(button);
        raws.select(raws.buttons(), following.has_value());
    }

    void rawMotion(const RawEvent& raw) {
        if (!following) return;
        MouseEvent event{*following, flagsFromXState(raws.mods()), steadyTimestamp(raw.time)};
        event.dx = raw.dx;
        event.dy = raw.dy;
        // The pointer moves whatever the answer: only the work it leaves counts.
        (void)swallowed(handler, MouseEventType::mouseMoved, event);
    }

    // Whether one of our grabs catches this press. Inside a kept grab every press comes to
    // us; otherwise only a grabbed button's, with no other button down, and not while another
    // client holds the pointer, which only the core events tell.
    bool caught(std::uint32_t button, xcb_timestamp_t time) {
        if (inGrab) return true;
        if (!grabs.grabbed().test(button) || raws.anyDown()) return false;
        if (grabs.async(button) && (raws.mods() & emergencyMods) == emergencyMods) return false;
        // Answer what came before, then ask the server: once it has answered with nothing
        // left to answer, any grab this press started has delivered it. A core press waiting
        // for its answer comes before this one in the server's order, and it waits for the
        // raw events before this: this press is not ours.
        bool synced = false;
        bool waited = false;
        for (;;) {
            if (cores.hasPress(button, time)) return true;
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
                if (cores.wait(coreWait)) continue;
            }
            cores.roundTrip();
            synced = true;
        }
    }

    // The head of the core queue is a press still waiting for its raw twin's answer.
    bool coreWaits() const {
        const auto* press = cores.frontPress();
        return press && !queue.answered(press->detail, press->time);
    }

    void rawPress(const RawEvent& raw) {
        const std::uint32_t button = raw.button;
        if (!followed.test(button)) {
            decidePress(raw);
            raws.pressed(button);
            return;
        }
        // Motion is selected before the handler is asked, so none is lost meanwhile.
        raws.select(raws.buttons(), true);
        decidePress(raw);
        raws.pressed(button);
        track();
    }

    void decidePress(const RawEvent& raw) {
        const std::uint32_t button = raw.button;
        if (raw.own) {
            // Our own click of a passed press: should a grab catch it, it passes again.
            queue.decide({button, raw.time, false});
            return;
        }
        if (auto keep = queue.takeEarly(button, raw.time)) {
            // Its twin was decided from its core event: counted, not reported again.
            if (*keep) inGrab = true;
            return;
        }
        // Its core twin, should it be read meanwhile, waits for this decision.
        queue.examine(button, raw.time);
        const bool ours = caught(button, raw.time);
        queue.examined();
        bool keep = false;
        if (auto system = systemButton(button)) {
            MouseEvent event{*system, flagsFromXState(raws.mods()), steadyTimestamp(raw.time)};
            event.keepable = ours;
            keep = swallowed(handler, pressType(*system), event) && ours;
        }
        queue.decide({button, raw.time, keep, ours});
        if (keep) inGrab = true;
    }

    void rawRelease(const RawEvent& raw) {
        if (!raws.anyDown()) inGrab = false;
        if (followed.test(raw.button)) track();
        if (raw.own) return;
        if (auto system = systemButton(raw.button))
            (void)swallowed(
                handler, releaseType(*system),
                MouseEvent{*system, flagsFromXState(raws.mods()), steadyTimestamp(raw.time)});
    }

    void dispatchRaw() {
        const RawEvent raw = raws.next();
        switch (raw.kind) {
            case RawEvent::Kind::press:
                rawPress(raw);
                return;
            case RawEvent::Kind::release:
                rawRelease(raw);
                return;
            case RawEvent::Kind::motion:
                rawMotion(raw);
                return;
            case RawEvent::Kind::other:
                return;
        }
    }

    // A press that arrived through one of the grabs: the pointer is frozen until answered.
    // The answer carries the server's own time: an event's time is at times refused as being
    // ahead of it, which would leave the pointer frozen.
    void decideGrabbed(const xcb_button_press_event_t& press, bool keep) {
        switch (queue.press(press.detail, keep, grabs.async(press.detail))) {
            case DecisionQueue::Answer::keep:
                cores.allow(XCB_ALLOW_SYNC_POINTER, XCB_CURRENT_TIME);
                return;
            case DecisionQueue::Answer::replay:
                cores.allow(XCB_ALLOW_REPLAY_POINTER, XCB_CURRENT_TIME);
                return;
            case DecisionQueue::Answer::none:
            case DecisionQueue::Answer::over:
                return;
        }
    }

    // A press with no raw twin (as may be for one emulated from a touch): its core events
    // report it and its release.
    bool coreDecision(const xcb_button_press_event_t& press) {
        auto button = systemButton(press.detail);
        if (!button) return false;
        coreReported.set(press.detail);
        return swallowed(
            handler, pressType(*button),
            MouseEvent{*button, flagsFromXState(press.state), steadyTimestamp(press.time)});
    }

    bool decideFirst(const xcb_button_press_event_t& press) {
        bool keep = false;
        if (auto system = systemButton(press.detail)) {
            keep = swallowed(
                handler, pressType(*system),
                MouseEvent{*system, flagsFromXState(press.state), steadyTimestamp(press.time)});
        }
        queue.decideEarly({press.detail, press.time, keep});
        return keep;
    }

    // Clicks again, now that the grab is over, what was passed inside it. A grabbed button is
    // let go of for its click, or the click would be caught again; the server handles the
    // click before the grab that follows it.
    void clickReplays() {
        const auto replays = queue.takeReplays();
        if (replays.empty()) return;
        bool ungrabbed = false;
        for (std::uint32_t button : replays) ungrabbed |= grabs.letGo(button);
        for (std::uint32_t button : replays) {
            cores.click(button);
            // Our clicks come back as raw events from the XTest pointer.
            raws.expectOwn(button);
        }
        if (ungrabbed)
            grabs.regrab();
        else
            display->flush();
    }

    // Inside a kept press's grab every button event freezes the pointer until answered, but
    // for the last release, which ends the grab and is not answered. The others are answered
    // with their own time, which no grab started before them can refuse.
    void coreRelease(const xcb_button_release_event_t& up) {
        if (coreReported.test(up.detail)) {
            coreReported.reset(up.detail);
            if (auto system = systemButton(up.detail))
                (void)swallowed(
                    handler, releaseType(*system),
                    MouseEvent{*system, flagsFromXState(up.state), steadyTimestamp(up.time)});
        }
        // The event's state holds the buttons down before it; the queue knows the others.
        const std::uint16_t others =
            up.state & 0x1f00 &
            ~(up.detail >= 1 && up.detail <= 5 ? XCB_BUTTON_MASK_1 << (up.detail - 1) : 0);
        switch (queue.release(up.detail, others != 0, up.time, DecisionQueue::Clock::now())) {
            case DecisionQueue::Answer::keep:
                cores.allow(XCB_ALLOW_SYNC_POINTER, up.time);
                return;
            case DecisionQueue::Answer::over:
                clickReplays();
                return;
            case DecisionQueue::Answer::replay:
            case DecisionQueue::Answer::none:
                return;
        }
    }

    // Answers the release left unanswered once it is clear nothing came after it.
    void answerOverdue() {
        if (auto time = queue.overdue(DecisionQueue::Clock::now()))
            cores.allow(XCB_ALLOW_SYNC_POINTER, *time);
    }

    // Handles the head of the core queue. False when it is a press whose raw twin has not
    // been answered yet.
    bool dispatchCore() {
        const xcb_generic_event_t& event = cores.front();
        switch (event.response_type & 0x7f) {
            case XCB_BUTTON_PRESS: {
                const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
                auto keep = isWheel(press.detail)
                                ? std::optional<bool>(false)
                                : queue.take(press.detail, press.time, !queue.inGrab());
                // A press that starts a grab was caught, so it can be kept: decided at once,
                // without waiting for its raw twin, as the pointer waits for the answer.
                if (!keep && !queue.inGrab()) {
                    // Unless raw events have come that may precede it: they are reported first.
                    raws.read();
                    if (raws.empty() && !queue.examining(press.detail, press.time))
                        keep = decideFirst(press);
                }
                if (!keep) return false;
                decideGrabbed(press, *keep);
                break;
            }
            case XCB_BUTTON_RELEASE:
                coreRelease(reinterpret_cast<const xcb_button_release_event_t&>(event));
                break;
            case XCB_MAPPING_NOTIFY:
                if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request ==
                    XCB_MAPPING_POINTER)
                    raws.readMapping();
                break;
            default:
                break;
        }
        cores.pop();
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
                dispatchRaw();
                continue;
            }
            if (cores.empty()) return;
            // A grabbed press whose twin has not come: a round trip brings it if it is late.
            raws.roundTrip();
            if (!raws.empty()) continue;
            const auto press = *cores.frontPress();
            cores.pop();
            decideGrabbed(press, coreDecision(press));
        }
    }

    // Sets up the raw selection, then the grabs, so that no press is grabbed unreported.
    // Empty on success, else why not.
    std::string setUp(const XButtons& wanted, const XButtons& always) {
        const auto* xtest = xcb_get_extension_data(display->connection(), &xcb_test_id);
        if (!xtest || !xtest->present) return "The X display has no XTest extension.";
        if (auto failure = raws.setUp(); !failure.empty()) return failure;
        grabs.regrab(wanted, always);
        if ((grabs.grabbed() | ~wanted).all() == false)
            return "Another program holds the mouse buttons.";
        return {};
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
    std::string failure;
    auto core = Display::open(display_, failure);
    if (!core) {
        error_ = failure;
        return false;
    }
    auto raw = Display::open(display_, failure);
    if (!raw) {
        error_ = failure;
        return false;
    }
    auto session = std::make_unique<Session>(std::move(core), std::move(raw));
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
    grabbed_ = systemButtons(session->grabs.grabbed());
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
        session.followed = xButtons(followed_);
    }
    session.grabs.regrab(wanted, always);
    // With nothing grabbed nothing can be remapped, so an emergency press has nothing to
    // pause either: unreported, the raw events are not needed.
    session.wantRaw = all || wanted.any();
    // Changed only between grabs, so no press is counted one way and released the other.
    if (!session.queue.inGrab()) session.hear(session.wantRaw);
    session.track();
    // Sent is not done: the server may serve another client's click before it reads these.
    // Once it answers, a click anyone makes after this call meets the new grabs.
    session.cores.roundTrip();
    const ButtonSet held = systemButtons(session.grabs.grabbed());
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

void X11EventTap::follow(const ButtonSet& buttons) {
    std::unique_lock lock(mutex_);
    if (followed_ == buttons) return;
    followed_ = buttons;
    applyAndWait(lock);
}

ButtonSet X11EventTap::grabbed() const {
    std::lock_guard lock(mutex_);
    return grabbed_;
}

void X11EventTap::run(Session& session) {
    const int fd = session.cores.fd();
    const int rawFd = session.raws.fd();
    applyWanted(session);
    // Which sockets poll found readable: an event costs one read, of its own connection.
    bool coreReady = true;
    bool rawReady = true;
    for (;;) {
        session.fill(coreReady, rawReady);
        coreReady = rawReady = false;
        session.dispatchAll();
        if (!session.queue.inGrab()) session.hear(session.wantRaw);
        if (session.display->broken() || session.rawDisplay->broken()) break;
        int timeout = -1;
        if (auto left = session.queue.untilOverdue(DecisionQueue::Clock::now())) {
            if (*left <= DecisionQueue::Clock::duration::zero()) {
                session.answerOverdue();
                continue;
            }
            timeout = static_cast<int>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(*left).count()) +
                      1;
        }
        // A grab another client held when asked for is tried again now and then, until it
        // is ours or no longer wanted.
        const bool refused = session.grabs.refused().any();
        constexpr int retry = 500;
        if (refused && (timeout < 0 || timeout > retry)) timeout = retry;
        pollfd fds[3] = {{fd, POLLIN, 0}, {rawFd, POLLIN, 0}, {session.wake, POLLIN, 0}};
        const int ready = poll(fds, 3, timeout);
        if (ready < 0 && errno != EINTR) break;
        coreReady = fds[0].revents != 0;
        rawReady = fds[1].revents != 0;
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
