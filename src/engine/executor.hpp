#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/action.hpp"
#include "model/chord.hpp"
#include "model/presets.hpp"
#include "platform/accessibility.hpp"
#include "platform/desktop_session.hpp"
#include "platform/event_sink.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

// Performs the actions the gesture recogniser hands it: chords and paced chord sequences,
// media keys, Space switches, the overviews, closing the focused window, opening targets.
// Where the workspace offers the desktop's own commands (a Wayland desktop's adapter), Space
// switches, the overviews, "Close window" and the window presets go to the desktop instead.
// Every failure goes to `error` as one sentence. Main thread only, but for `performNow`. Owned
// through a shared pointer; its sender task and completions hold it weakly.
class Executor : public std::enable_shared_from_this<Executor> {
public:
    static constexpr std::size_t queueLimit = 64;
    static constexpr Duration pause = std::chrono::milliseconds(100);

    // Flags of a chord that is exactly control; with an arrow key it is intercepted.
    static constexpr std::uint16_t leftArrow = 123;
    static constexpr std::uint16_t rightArrow = 124;
    static constexpr std::uint16_t downArrow = 125;
    static constexpr std::uint16_t upArrow = 126;
    // What the system marks arrow keys with besides control: numeric pad and function.
    static constexpr std::uint64_t arrowFlags =
        Chord::control | Chord::numericPad | Chord::secondaryFunction;

    // The control key, also pressed around an arrow to switch spaces.
    static constexpr std::uint16_t controlCode = 59;

    struct Modifier {
        std::uint64_t flag;
        std::uint16_t code;
    };
    // Pressed around a chord's key in this order and released in reverse; held ones that are
    // not part of the chord are lifted in this order first and restored in reverse last.
    static constexpr Modifier modifiers[] = {
        {Chord::control, controlCode},
        {Chord::option, 58},
        {Chord::shift, 56},
        {Chord::command, 55},
    };

    static constexpr std::string_view closeWindowPreset = "Close window";

    // The texts of every failure the executor itself describes.
    static constexpr std::string_view tooManyShortcuts = "Too many shortcuts queued.";
    static constexpr std::string_view noCloseButton =
        "The focused window doesn’t expose an accessible close button.";
    static constexpr std::string_view noKeyboardEvents = "Couldn’t create keyboard events.";
    static constexpr std::string_view noDesktopShortcut = "Couldn’t create the desktop shortcut.";
    static constexpr std::string_view noMissionControl = "macOS couldn’t open Mission Control.";
    static constexpr std::string_view noClick = "Couldn’t click the mouse button.";
    static constexpr std::string_view noScroll = "Couldn’t turn the mouse wheel.";
    // "Couldn’t open " + the location's last path component + ". Check the destination."
    [[nodiscard]] static std::string couldNotOpen(const Url& url);

    // Every port must outlive the executor.
    [[nodiscard]] static std::shared_ptr<Executor> create(Scheduler& scheduler, EventSink& sink,
                                                          DesktopSession& workspace,
                                                          Accessibility& accessibility);
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Opens an overview. Empty means the workspace's own overviews.
    std::function<void(WindowOverview overview)> launchOverview;
    // Receives failure messages.
    std::function<void(const std::string& text)> error;
    // Delivers the events of a Space switch. Empty means the sink's desktop switch.
    std::function<void(const KeyEvent& event)> postSpaceEvent;
    // Told before a Space switch is posted, with its arrow key code.
    std::function<void(std::uint16_t code)> spaceRequested;

    // Performs one action; key sequences complete later.
    void run(const Action& action);
    // Performs at once, from any thread, an action that is one chord typed without pausing
    // first: a shortcut of one chord, or a preset typed as keys. Only while the main thread
    // performs nothing and no sequence is queued or waiting out its pause, so it overtakes
    // nothing; a shortcut's chord then paces what follows it, as one sent from the queue.
    // False, doing nothing, for any other action or moment: the caller hands it to the main
    // thread then.
    [[nodiscard]] bool performNow(const Action& action);
    // Types one chord, with the control-arrow interceptions. Synchronous.
    void send(std::uint16_t code, std::uint64_t flags);
    // Stops the sender task and empties the queue.
    void cancel();
    // The events of a Space switch for arrow `code`, given the modifier flags held on the
    // hardware; empty for other codes or when an event cannot be made.
    [[nodiscard]] std::vector<KeyEvent> spaceEvents(std::uint16_t code,
                                                    std::uint64_t physical) const;

    [[nodiscard]] std::size_t queued() const { return queue_.size(); }
    [[nodiscard]] bool sending() const { return task_ != nullptr; }

private:
    struct Task {
        bool cancelled = false;
        Timer pause;
    };

    Executor(Scheduler& scheduler, EventSink& sink, DesktopSession& workspace,
             Accessibility& accessibility);

    void runPreset(std::string_view name);
    // One chord of a key sequence: a window shortcut's chord is performed as its preset.
    void sendQueued(const Chord& chord);
    void media(MediaKey key);
    void open(const Url& url);
    void keys(const std::vector<Chord>& chords);
    void step(const std::shared_ptr<Task>& task);
    // Starts the pause after a chord performNow sent, on the main thread.
    void rest(const std::shared_ptr<Task>& task);
    // The chord goes out as its own key events, with nothing to intercept or report.
    [[nodiscard]] bool typedAtOnce(std::uint16_t code, std::uint64_t flags) const;
    void overview(WindowOverview which);
    void fail(std::string_view text);
    // A completion of the workspace, from any thread, delivering its text to `error` on the
    // main thread; `fixed` replaces the system's text when given.
    [[nodiscard]] DesktopSession::Completion report(std::optional<std::string> fixed);

    Scheduler& scheduler_;
    EventSink& sink_;
    DesktopSession& workspace_;
    Accessibility& accessibility_;
    // Held while performing: by the main thread in run, step and cancel, by another thread in
    // performNow, which only tries it. Recursive: a callback of a send may cancel.
    std::recursive_mutex gate_;
    // Guarded by gate_; changed on the main thread only.
    std::deque<Chord> queue_;
    std::shared_ptr<Task> task_;
};

}  // namespace vostrel
