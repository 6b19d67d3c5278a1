#include "engine/executor.hpp"

#include <chrono>
#include <utility>
#include <variant>
#include <vector>

namespace vostrel {

namespace {

// Application files are opened by launching them rather than handing them to a viewer: the
// system's application folders, and the desktop entries that stand for them here.
bool applicationFile(const Url& url) {
    const std::string extension = url.extension();
    return url.isFile() && (extension == "app" || extension == "desktop");
}

DesktopAction desktopAction(WindowCommand command) {
    switch (command) {
        case WindowCommand::showDesktop:
            return DesktopAction::showDesktop;
        case WindowCommand::minimize:
            return DesktopAction::minimize;
        case WindowCommand::fullscreen:
            break;
    }
    return DesktopAction::fullScreen;
}

// The window shortcut whose chord this is: the picker adds them to sequences as their chords,
// and there they mean what the preset does.
std::optional<std::string_view> windowShortcut(const Chord& chord) {
    // Looked up by name once: every chord is compared with them, some on the tap thread.
    struct Known {
        std::string_view id;
        std::uint16_t code;
        std::uint64_t flags;
    };
    static const std::vector<Known> known = [] {
        std::vector<Known> built;
        for (const auto& shortcut : WindowShortcut::all())
            if (const auto entry = preset(shortcut.id))
                built.push_back({shortcut.id, entry->code, entry->flags});
        return built;
    }();
    for (const auto& shortcut : known)
        if (shortcut.code == chord.code && shortcut.flags == chord.flags) return shortcut.id;
    return std::nullopt;
}

}  // namespace

// A web address is named whole: its last segment alone ("page") does not say which one failed.
std::string Executor::couldNotOpen(const Url& url) {
    const std::string named = url.isFile() ? url.lastComponent() : url.absolute();
    return "Couldn’t open " + named + ". Check the destination.";
}

std::shared_ptr<Executor> Executor::create(Scheduler& scheduler, EventSink& sink,
                                           DesktopSession& workspace,
                                           Accessibility& accessibility) {
    return std::shared_ptr<Executor>(new Executor(scheduler, sink, workspace, accessibility));
}

Executor::Executor(Scheduler& scheduler, EventSink& sink, DesktopSession& workspace,
                   Accessibility& accessibility)
    : scheduler_(scheduler), sink_(sink), workspace_(workspace), accessibility_(accessibility) {}

Executor::~Executor() {
    cancel();
}

void Executor::fail(std::string_view text) {
    if (error) error(std::string(text));
}

void Executor::run(const Action& action) {
    std::lock_guard gate(gate_);
    if (const auto* preset = action.as<Action::Preset>()) {
        runPreset(preset->name);
    } else if (const auto* target = action.as<Action::Open>()) {
        open(target->url);
    } else if (const auto* sequence = action.as<Action::Keys>()) {
        keys(sequence->chords);
    } else if (const auto* click = action.as<Action::Click>()) {
        if (!sink_.postClick(click->button)) fail(noClick);
    } else if (const auto* scroll = action.as<Action::Scroll>()) {
        if (!sink_.postScroll(scroll->direction, scroll->notches)) fail(noScroll);
    }
    // native and disabled do nothing.
}

void Executor::runPreset(std::string_view name) {
    // The workspace is asked for the desktop's commands only where one may be needed: a
    // preset typed as keys may run on the tap thread, and the workspace is the main thread's.
    if (name == closeWindowPreset) {
        // Asked of the desktop where it takes it, else pressed through the window's close
        // button; the catalogue's chord is never sent.
        if (workspace_.performsCommands())
            workspace_.perform(DesktopAction::closeWindow, report(std::string(noCloseButton)));
        else if (!accessibility_.closeFocusedWindow())
            fail(noCloseButton);
        return;
    }
    auto entry = preset(name);
    if (!entry) return;
    if (entry->media) {
        if (auto key = mediaKey(entry->code)) media(*key);
        return;
    }
    if (auto equivalent = presetEquivalent(name)) {
        const auto* command = std::get_if<WindowCommand>(&*equivalent);
        if (command && workspace_.performsCommands()) {
            // The chord's failure: these presets are a chord everywhere else.
            workspace_.perform(desktopAction(*command), report(std::string(noKeyboardEvents)));
            return;
        }
        sink_.postPreset(name, *equivalent);
        return;
    }
    send(entry->code, entry->flags);
}

void Executor::sendQueued(const Chord& chord) {
    if (const auto shortcut = windowShortcut(chord))
        runPreset(*shortcut);
    else
        send(chord.code, chord.flags);
}

void Executor::media(MediaKey key) {
    // An event that cannot be made is skipped without a message.
    for (const bool down : {true, false}) (void)sink_.postMedia(key, down);
}

DesktopSession::Completion Executor::report(std::optional<std::string> fixed) {
    std::weak_ptr<Executor> weak = weak_from_this();
    Scheduler* scheduler = &scheduler_;
    return [weak, scheduler, fixed = std::move(fixed)](std::optional<std::string> failure) {
        if (!failure) return;
        std::string text = fixed ? *fixed : std::move(*failure);
        scheduler->post([weak, text = std::move(text)] {
            if (auto self = weak.lock()) self->fail(text);
        });
    };
}

void Executor::open(const Url& url) {
    if (applicationFile(url)) {
        workspace_.openApplication(url.absolute(), report(std::nullopt));
        return;
    }
    if (!workspace_.open(url.absolute())) fail(couldNotOpen(url));
}

void Executor::keys(const std::vector<Chord>& chords) {
    if (queue_.size() + chords.size() > queueLimit) {
        fail(tooManyShortcuts);
        return;
    }
    queue_.insert(queue_.end(), chords.begin(), chords.end());
    if (task_) return;
    auto task = std::make_shared<Task>();
    task_ = task;
    std::weak_ptr<Executor> weak = weak_from_this();
    scheduler_.post([weak, task] {
        if (auto self = weak.lock()) self->step(task);
    });
}

bool Executor::performNow(const Action& action) {
    std::unique_lock gate(gate_, std::try_to_lock);
    if (!gate || task_ || !queue_.empty()) return false;
    if (const auto* sequence = action.as<Action::Keys>()) {
        if (sequence->chords.size() != 1) return false;
        const Chord& chord = sequence->chords.front();
        if (windowShortcut(chord) || !typedAtOnce(chord.code, chord.flags)) return false;
        send(chord.code, chord.flags);  // no window shortcut, as checked above
        // Later chords wait out the pause after this one, as after a chord of the queue.
        auto task = std::make_shared<Task>();
        task_ = task;
        std::weak_ptr<Executor> weak = weak_from_this();
        scheduler_.post([weak, task] {
            if (auto self = weak.lock()) self->rest(task);
        });
        return true;
    }
    if (const auto* named = action.as<Action::Preset>()) {
        if (named->name == closeWindowPreset) return false;
        const auto entry = preset(named->name);
        if (!entry || entry->media) return false;
        if (auto equivalent = presetEquivalent(named->name)) {
            if (!std::holds_alternative<KeyCombo>(*equivalent)) return false;
        } else if (!typedAtOnce(entry->code, entry->flags)) {
            return false;
        }
        runPreset(named->name);
        return true;
    }
    return false;
}

bool Executor::typedAtOnce(std::uint16_t code, std::uint64_t flags) const {
    if (flags == Chord::control &&
        (code == leftArrow || code == rightArrow || code == downArrow || code == upArrow))
        return false;
    if (!sink_.makes(code)) return false;
    for (const auto& modifier : modifiers)
        if (!sink_.makes(modifier.code)) return false;
    return true;
}

void Executor::rest(const std::shared_ptr<Task>& task) {
    std::lock_guard gate(gate_);
    if (task->cancelled) return;
    std::weak_ptr<Executor> weak = weak_from_this();
    task->pause = scheduler_.after(pause, [weak, task] {
        if (auto self = weak.lock()) self->step(task);
    });
}

void Executor::step(const std::shared_ptr<Task>& task) {
    std::lock_guard gate(gate_);
    if (task->cancelled) return;
    if (queue_.empty()) {
        // Only a task that was not cancelled gets here, and it is then still the current one.
        if (task_ == task) task_ = nullptr;
        return;
    }
    Chord chord = std::move(queue_.front());
    queue_.pop_front();
    sendQueued(chord);
    // The send may have cancelled this task (through a callback); then it ends here.
    if (task->cancelled) return;
    std::weak_ptr<Executor> weak = weak_from_this();
    task->pause = scheduler_.after(pause, [weak, task] {
        if (auto self = weak.lock()) self->step(task);
    });
}

void Executor::cancel() {
    std::lock_guard gate(gate_);
    if (task_) {
        task_->cancelled = true;
        task_->pause.cancel();
        task_ = nullptr;
    }
    queue_.clear();
}

void Executor::overview(WindowOverview which) {
    if (launchOverview) {
        launchOverview(which);
        return;
    }
    if (workspace_.performsCommands()) {
        if (which == WindowOverview::missionControl)
            workspace_.perform(DesktopAction::missionControl,
                               report(std::string(noMissionControl)));
        else
            workspace_.perform(DesktopAction::applicationWindows, report(std::nullopt));
        return;
    }
    switch (which) {
        case WindowOverview::missionControl:
            workspace_.launchOverview(which, report(std::string(noMissionControl)));
            return;
        case WindowOverview::applicationWindows:
            workspace_.launchOverview(which, report(std::nullopt));
            return;
    }
}

void Executor::send(std::uint16_t code, std::uint64_t flags) {
    if (flags == Chord::control) {
        switch (code) {
            case leftArrow:
            case rightArrow: {
                if (workspace_.performsCommands() && !postSpaceEvent) {
                    if (spaceRequested) spaceRequested(code);
                    workspace_.perform(code == leftArrow ? DesktopAction::previousDesktop
                                                         : DesktopAction::nextDesktop,
                                       report(std::string(noDesktopShortcut)));
                    return;
                }
                const auto events = spaceEvents(code, sink_.held());
                if (events.empty()) {
                    fail(noDesktopShortcut);
                    return;
                }
                if (spaceRequested) spaceRequested(code);
                if (!postSpaceEvent) {
                    sink_.switchDesktop(code == leftArrow ? SpaceDirection::left
                                                          : SpaceDirection::right);
                    return;
                }
                for (const auto& event : events) postSpaceEvent(event);
                return;
            }
            case downArrow:
                overview(WindowOverview::applicationWindows);
                return;
            case upArrow:
                overview(WindowOverview::missionControl);
                return;
            default:
                break;
        }
    }

    if (!sink_.makes(code)) {
        fail(noKeyboardEvents);
        return;
    }
    // The key events carry the server's real modifier state on some systems, so a chord
    // arrives with exactly its own modifiers only when every other one is up: those the user
    // holds are lifted around it and restored afterwards.
    const std::uint64_t held = sink_.held();
    std::vector<Modifier> selected, lifted;
    for (const auto& modifier : modifiers) {
        const bool needed = (flags & modifier.flag) != 0;
        if (needed == ((held & modifier.flag) != 0)) continue;
        // A modifier event that cannot be made ends the chord silently, with nothing posted.
        if (!sink_.makes(modifier.code)) return;
        (needed ? selected : lifted).push_back(modifier);
    }

    std::vector<KeyEvent> events;
    events.reserve(2 + 2 * (selected.size() + lifted.size()));
    std::uint64_t running = held;
    for (const auto& modifier : lifted) {
        running &= ~modifier.flag;
        events.push_back({modifier.code, false, running, KeyEvent::Role::lift});
    }
    for (const auto& modifier : selected) {
        running |= modifier.flag;
        events.push_back({modifier.code, true, running});
    }
    events.push_back({code, true, flags});
    events.push_back({code, false, flags});
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        running &= ~it->flag;
        events.push_back({it->code, false, running});
    }
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
        running |= it->flag;
        events.push_back({it->code, true, running, KeyEvent::Role::restore});
    }
    sink_.postChord(events);
}

std::vector<KeyEvent> Executor::spaceEvents(std::uint16_t code, std::uint64_t physical) const {
    if (code != leftArrow && code != rightArrow) return {};
    if (!sink_.switchesSpaces() || !sink_.makes(code)) return {};
    std::vector<KeyEvent> arrow{{code, true, arrowFlags}, {code, false, arrowFlags}};
    if ((physical & Chord::control) != 0) return arrow;
    if (!sink_.makes(controlCode)) return {};
    return {{controlCode, true, physical | Chord::control},
            arrow[0],
            arrow[1],
            {controlCode, false, physical}};
}

}  // namespace vostrel
