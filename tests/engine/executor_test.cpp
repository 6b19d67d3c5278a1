/*
 * Checks how actions become keyboard, pointer, media, desktop and launch requests. An action
 * enters through run or send, and the fakes record what reaches the sink, the workspace and the
 * accessibility port, while failures arrive as texts in the error callback. Presets, clicks and
 * scrolls act inside the call, whereas sequences wait in a queue that sends one chord per 100 ms
 * turn. Tests therefore drain or advance the manual scheduler before looking at sequences or at
 * launch completions. The sink's log is shared by several kinds of events, so comparing it checks
 * their order too.
 */
#include "engine/executor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_accessibility.hpp"
#include "fakes/fake_sink.hpp"
#include "fakes/fake_workspace.hpp"
#include "manual_scheduler.hpp"

namespace vostrel {
namespace {

using std::chrono::milliseconds;
using testing::FakeAccessibility;
using testing::FakeSink;
using testing::FakeWorkspace;
using testing::ManualScheduler;
using Lines = std::vector<std::string>;

// The four flags are adjacent bits, each double the one before, so counting in steps of shift from
// 0 to their sum visits all 16 combinations.
constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;

// The executor is built from the fakes, so they have to be declared before it. The constructor
// body runs once all members exist, which lets it install callbacks that use the sink and the
// error list.
class ExecutorTest : public ::testing::Test {
protected:
    ExecutorTest() {
        executor->error = [this](const std::string& text) { errors.push_back(text); };
        // Writing to the sink's own log puts the request in one ordered list with the events, so a
        // test can see that it comes before the desktop switch.
        executor->spaceRequested = [this](std::uint16_t code) {
            sink.log.push_back("spaceRequested " + std::to_string(code));
        };
    }

    static Chord chord(std::uint16_t code, std::uint64_t flags = 0) {
        return Chord{code, flags, "k" + std::to_string(code)};
    }
    static Action sequence(std::vector<Chord> chords) { return Action::keys(std::move(chords)); }
    // Four of these make 60 queued chords, four short of the limit of 64.
    static Action fifteen() { return sequence(std::vector<Chord>(15, chord(0))); }

    ManualScheduler scheduler;
    FakeSink sink;
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    std::shared_ptr<Executor> executor =
        Executor::create(scheduler, sink, workspace, accessibility);
    Lines errors;
};

// Chords typed with `send`: flags held on the hardware, the chord, the events in order.
struct SendCase {
    // Becomes part of the generated test's name, so it has to be unique among the rows and made of
    // letters, digits and underscores.
    const char* name;
    // May also contain bits that belong to none of the four modifiers, such as 0x10000. Those are
    // never lifted.
    std::uint64_t held;
    std::uint16_t code;
    std::uint64_t flags;
    // For a modifier, the flags in each line are the keyboard's state after that event. For the
    // key itself they are the chord's flags alone.
    Lines events;
};

class SendScript : public ExecutorTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendScript, PostsExactlyTheseEvents) {
    const SendCase& row = GetParam();
    sink.physical = row.held;
    executor->send(row.code, row.flags);
    EXPECT_EQ(sink.log, row.events);
    EXPECT_TRUE(errors.empty());
}

// Modifiers are handled in the order 59, 58, 56, 55 and undone in reverse. With shift held and
// control wanted, 56 is lifted to reach 0x0, 59 goes down to reach 0x40000, the key is typed, 59
// goes up and 56 is restored to 0x20000. A held 0x10000 shows in the modifier events (0x110000)
// but not in the key's (0x100000). Left or right with control as the chord's only modifier
// switches desktops and types nothing, whatever is held; adding shift to the chord makes it an
// ordinary one.
const SendCase sendCases[] = {
    {"no_modifiers", 0, 0, 0, {"key 0 down 0x0", "key 0 up 0x0"}},
    {"command_shift_t",
     0,
     17,
     command | shift,
     {"key 56 down 0x20000", "key 55 down 0x120000", "key 17 down 0x120000", "key 17 up 0x120000",
      "key 55 up 0x20000", "key 56 up 0x0"}},
    {"command_shift_t_while_shift_held",
     shift,
     17,
     command | shift,
     {"key 55 down 0x120000", "key 17 down 0x120000", "key 17 up 0x120000", "key 55 up 0x20000"}},
    {"all_four_in_table_order",
     0,
     1,
     control | option | shift | command,
     {"key 59 down 0x40000", "key 58 down 0xc0000", "key 56 down 0xe0000", "key 55 down 0x1e0000",
      "key 1 down 0x1e0000", "key 1 up 0x1e0000", "key 55 up 0xe0000", "key 56 up 0xc0000",
      "key 58 up 0x40000", "key 59 up 0x0"}},
    {"held_modifier_outside_the_chord_is_lifted_and_restored",
     shift,
     0,
     control,
     {"lift 56 up 0x0", "key 59 down 0x40000", "key 0 down 0x40000", "key 0 up 0x40000",
      "key 59 up 0x0", "restore 56 down 0x20000"}},
    {"key_carries_exactly_chord_flags_whatever_is_held",
     option | 0x10000,
     8,
     command,
     {"lift 58 up 0x10000", "key 55 down 0x110000", "key 8 down 0x100000", "key 8 up 0x100000",
      "key 55 up 0x10000", "restore 58 down 0x90000"}},
    {"several_held_are_lifted_in_table_order_and_restored_in_reverse",
     control | shift | command,
     13,
     shift,
     {"lift 59 up 0x120000", "lift 55 up 0x20000", "key 13 down 0x20000", "key 13 up 0x20000",
      "restore 55 down 0x120000", "restore 59 down 0x160000"}},
    {"held_modifiers_around_a_chord_without_modifiers",
     option,
     49,
     0,
     {"lift 58 up 0x0", "key 49 down 0x0", "key 49 up 0x0", "restore 58 down 0x80000"}},
    {"chord_modifier_already_held_is_not_pressed",
     command,
     8,
     command,
     {"key 8 down 0x100000", "key 8 up 0x100000"}},
    {"control_shift_left_is_a_chord",
     0,
     123,
     control | shift,
     {"key 59 down 0x40000", "key 56 down 0x60000", "key 123 down 0x60000", "key 123 up 0x60000",
      "key 56 up 0x40000", "key 59 up 0x0"}},
    {"control_tab_is_a_chord",
     0,
     48,
     control,
     {"key 59 down 0x40000", "key 48 down 0x40000", "key 48 up 0x40000", "key 59 up 0x0"}},
    {"arrow_without_control_is_a_chord", 0, 124, 0, {"key 124 down 0x0", "key 124 up 0x0"}},
    {"control_left_is_a_space_switch", 0, 123, control, {"spaceRequested 123", "desktop left"}},
    {"control_right_with_control_held",
     control,
     124,
     control,
     {"spaceRequested 124", "desktop right"}},
    {"control_left_with_other_modifiers_held",
     shift,
     123,
     control,
     {"spaceRequested 123", "desktop left"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, SendScript, ::testing::ValuesIn(sendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure text for this overview is passed on unchanged, unlike the one for Mission Control.
TEST_F(ExecutorTest, ControlDownOpensApplicationWindowsWithArgumentTwo) {
    executor->send(125, control);
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].what, "overview:applicationWindows");
    EXPECT_EQ(arguments(WindowOverview::applicationWindows), std::vector<std::string>{"2"});
    EXPECT_TRUE(sink.log.empty());

    workspace.launches[0].done(std::string("The overview is not available."));
    EXPECT_TRUE(errors.empty());  // delivered through the main queue
    scheduler.drain();
    EXPECT_EQ(errors, Lines{"The overview is not available."});
}

// The launcher's own text is dropped and a fixed message is reported in its place.
TEST_F(ExecutorTest, ControlUpOpensMissionControlWithItsOwnMessage) {
    executor->run(Action::preset("Mission Control"));
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].what, "overview:missionControl");
    workspace.launches[0].done(std::string("No such overview."));
    scheduler.drain();
    EXPECT_EQ(errors, Lines{"macOS couldn’t open Mission Control."});
}

// An empty optional is how a launch reports success, so neither overview may produce an error.
TEST_F(ExecutorTest, OverviewSuccessReportsNothing) {
    executor->send(126, control);
    executor->send(125, control);
    for (auto& launch : workspace.launches) launch.done(std::nullopt);
    scheduler.drain();
    EXPECT_TRUE(errors.empty());
}

// Once replaced, the callback takes both overviews and the workspace is no longer asked to launch
// anything.
TEST_F(ExecutorTest, ReplacedOverviewLauncherIsUsed) {
    std::vector<WindowOverview> launched;
    executor->launchOverview = [&](WindowOverview overview) { launched.push_back(overview); };
    executor->send(126, control);
    executor->send(125, control);
    EXPECT_EQ(launched,
              (std::vector{WindowOverview::missionControl, WindowOverview::applicationWindows}));
    EXPECT_TRUE(workspace.launches.empty());
}

// The replaced poster gets four events because control is not held and has to be pressed and
// released around the arrow. The request callback still runs, but the sink is not asked to switch
// the desktop.
TEST_F(ExecutorTest, ReplacedSpacePosterGetsTheEvents) {
    std::vector<KeyEvent> posted;
    executor->postSpaceEvent = [&](const KeyEvent& event) { posted.push_back(event); };
    executor->run(Action::preset("Next desktop"));
    EXPECT_EQ(posted, executor->spaceEvents(124, 0));
    EXPECT_EQ(posted.size(), 4u);
    EXPECT_EQ(sink.log, Lines{"spaceRequested 124"});
}

// Codes other than 123 and 124 give an empty list. With control already held, only the arrow's
// down and up remain. Their flags contain control's 0x40000 but not command's 0x100000, so other
// held modifiers don't leak into them.
TEST_F(ExecutorTest, SpaceEventsOnlyForLeftAndRight) {
    EXPECT_TRUE(executor->spaceEvents(125, 0).empty());
    EXPECT_TRUE(executor->spaceEvents(0, 0).empty());
    const std::vector<KeyEvent> held{{123, true, 0xA40000}, {123, false, 0xA40000}};
    EXPECT_EQ(executor->spaceEvents(123, control | command), held);
}

// Three separate causes lead to one message: the sink refuses the switch, the arrow can't be made,
// or the control key can't be made.
TEST_F(ExecutorTest, SpaceSwitchThatCannotBeMadeIsReported) {
    sink.spaces = false;
    executor->send(123, control);
    // The first cause has to be cleared, or the next two failures would prove nothing about the
    // keys.
    sink.spaces = true;
    sink.unmakeable = {124};
    executor->send(124, control);
    sink.unmakeable = {59};
    executor->send(124, control);
    EXPECT_EQ(errors, Lines(3, "Couldn’t create the desktop shortcut."));
    EXPECT_TRUE(sink.log.empty());  // not even spaceRequested
    // With control held the control key is not needed.
    sink.physical = control;
    executor->send(124, control);
    EXPECT_EQ(errors.size(), 3u);
    // Only the last attempt is recorded, so none of the three failures switched a desktop first.
    EXPECT_EQ(sink.desktops, std::vector{SpaceDirection::right});
}

// Command's key could be made, yet the log stays empty: a chord whose key can't be made must not
// leave a modifier pressed.
TEST_F(ExecutorTest, KeyThatCannotBeMadeIsReported) {
    sink.unmakeable = {200};
    executor->send(200, command);
    EXPECT_EQ(errors, Lines{"Couldn’t create keyboard events."});
    EXPECT_TRUE(sink.log.empty());
}

// Whatever the user holds, every chord modifier goes down before the key and up after it,
// and every held modifier that is lifted is restored afterwards.
TEST_F(ExecutorTest, EveryLiftIsRestoredAndTheKeySeesExactlyTheChord) {
    // The sum is 0x1e0000, so the loops try 16 held states against 16 chords, 256 pairs in all.
    const std::uint64_t all = control | option | shift | command;
    for (std::uint64_t held = 0; held <= all; held += shift) {
        for (std::uint64_t flags = 0; flags <= all; flags += shift) {
            // Each pair is judged on its own events, so those of the previous pair have to go.
            sink.chordEvents.clear();
            sink.physical = held;
            executor->send(0, flags);
            // Replays the events as a keyboard would: it starts from what is held, and each
            // modifier event sets or clears one bit.
            std::uint64_t state = held;
            for (const auto& event : sink.chordEvents) {
                std::uint64_t bit = 0;
                for (const auto& modifier : Executor::modifiers)
                    if (modifier.code == event.code) bit = modifier.flag;
                // Code 0 is the key being typed and comes twice, down and up. Both times the
                // replayed state must equal the chord's flags, so modifiers can neither arrive
                // late nor leave early.
                if (event.code == 0) {
                    EXPECT_EQ(state, flags) << std::hex << held << " " << flags;
                    continue;
                }
                // An event other than the key's must belong to one of the four modifiers;
                // otherwise the replay would change nothing and hide it.
                ASSERT_NE(bit, 0u);
                state = event.down ? state | bit : state & ~bit;
                // The flags of a modifier event must already include its own change. Lifting shift
                // from 0x60000, for instance, has to carry 0x40000.
                EXPECT_EQ(event.flags, state);
            }
            // Ending where it began proves that each lifted modifier came back and each pressed
            // one was released.
            EXPECT_EQ(state, held) << std::hex << held << " " << flags;
        }
    }
}

// Shift is held but not part of the chord, so it would have to be lifted. When that event can't be
// made the whole chord is dropped, without the message that an unmakeable key gives.
TEST_F(ExecutorTest, HeldModifierThatCannotBeLiftedEndsSilently) {
    sink.unmakeable = {56};
    sink.physical = shift;
    executor->send(0, control);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(sink.log.empty());
}

// Shift comes before command in the order and could be made, but nothing is posted, so a chord is
// sent whole or not at all.
TEST_F(ExecutorTest, ModifierThatCannotBeMadeEndsSilently) {
    sink.unmakeable = {55};
    executor->send(17, command | shift);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(sink.log.empty());
    // Held, it is not needed.
    sink.physical = command;
    executor->send(17, command);
    EXPECT_EQ(sink.log, (Lines{"key 17 down 0x100000", "key 17 up 0x100000"}));
}

// The sink gets presets by name with their equivalent, a chord written as flags+code or a command
// such as minimize. The recorded chord goes out as single key events and needs the drain, since
// sequences are queued.
TEST_F(ExecutorTest, PresetPerformsItsEquivalentAndRecordedChordIsSentAsRecorded) {
    executor->run(Action::preset("Copy"));
    executor->run(Action::preset("Minimize"));
    executor->run(sequence({chord(8, command)}));
    scheduler.drain();
    EXPECT_EQ(sink.log,
              (Lines{"preset Copy 0x40000+46", "preset Minimize minimize", "key 55 down 0x100000",
                     "key 8 down 0x100000", "key 8 up 0x100000", "key 55 up 0x0"}));
}

// The scheduler is never run here, so whatever appears in the log was sent inside the call itself.
TEST_F(ExecutorTest, ClicksAndScrollsGoToTheSinkAtOnce) {
    executor->run(sequence({chord(0), chord(1)}));
    sink.log.clear();
    executor->run(Action::click(2));
    executor->run(Action::scroll(ScrollDirection::left, 4));
    executor->run(Action::click(0));
    EXPECT_EQ(sink.log, (Lines{"click 2", "scroll left 4", "click 0"}));
    // They do not wait behind the queued chords.
    EXPECT_EQ(executor->queued(), 2u);
    EXPECT_TRUE(errors.empty());
}

// Clicks and scrolls fail with different messages, and both are reported within the call.
TEST_F(ExecutorTest, AClickOrScrollThatCannotBeMadeIsReported) {
    sink.pointerFails = true;
    executor->run(Action::click(2));
    executor->run(Action::scroll(ScrollDirection::up, 1));
    EXPECT_EQ(errors, (Lines{"Couldn’t click the mouse button.", "Couldn’t turn the mouse wheel."}));
}

// The preset is first in the log although the two chords were given earlier, and it neither takes
// them from the queue nor joins it.
TEST_F(ExecutorTest, PresetsAreSentAtOnceNotQueued) {
    executor->run(sequence({chord(0), chord(1)}));
    executor->run(Action::preset("Undo"));
    EXPECT_EQ(sink.log.front(), "preset Undo 0x40000+44");
    EXPECT_EQ(executor->queued(), 2u);
}

// "Add System Shortcut to Sequence" stores the window shortcuts' chords; in a sequence they
// do what their presets do, each in its own paced turn.
TEST_F(ExecutorTest, WindowShortcutsInASequenceActAsTheirPresets) {
    std::vector<Chord> chords;
    for (const auto& shortcut : WindowShortcut::all()) chords.push_back(shortcut.chord());
    chords.push_back(chord(48, control));  // "Next tab" is not a window shortcut
    executor->run(sequence(chords));
    // The chords go out 100 ms apart, so one second leaves room for all of them.
    scheduler.advance(std::chrono::seconds(1));
    Lines performed = sink.log;
    ASSERT_EQ(workspace.launches.size(), 2u);
    EXPECT_EQ(workspace.launches[0].what, "overview:missionControl");
    EXPECT_EQ(workspace.launches[1].what, "overview:applicationWindows");

    sink.log.clear();
    // The same shortcuts are now run as presets to get the log that the sequence has to match.
    for (const auto& shortcut : WindowShortcut::all())
        executor->run(Action::preset(std::string(shortcut.id)));
    // The count includes the sequence's two launches, so the presets added the same two overviews.
    EXPECT_EQ(workspace.launches.size(), 4u);
    Lines presets = sink.log;
    // The trailing chord has no preset in this loop, so its plain key events are added by hand:
    // control down, tab's key down and up, control up.
    presets.insert(presets.end(), {"key 59 down 0x40000", "key 48 down 0x40000",
                                   "key 48 up 0x40000", "key 59 up 0x0"});
    EXPECT_EQ(performed, presets);
    EXPECT_EQ(performed.front(), "preset Show desktop showDesktop");
    EXPECT_EQ(performed[1], "preset Previous application 0x80000+15");
}

// The preset takes the same path as a typed Control-Left, including the request that comes before
// the switch.
TEST_F(ExecutorTest, DesktopPresetsSwitchSpaces) {
    executor->run(Action::preset("Previous desktop"));
    EXPECT_EQ(sink.log, (Lines{"spaceRequested 123", "desktop left"}));
}

// The first chord is handled when the scheduler starts and the second 100 ms later, so this
// advance is just long enough for both. Neither may be typed as keys.
TEST_F(ExecutorTest, RecordedControlArrowIsInterceptedToo) {
    executor->run(sequence({chord(124, control), chord(126, control)}));
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(sink.log.front(), "spaceRequested 124");
    EXPECT_TRUE(sink.chordEvents.empty());
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].what, "overview:missionControl");
}

// When the button can't be pressed the failure is reported, and the chord is not tried as a
// substitute.
TEST_F(ExecutorTest, CloseWindowPressesTheCloseButton) {
    executor->run(Action::preset("Close window"));
    EXPECT_EQ(accessibility.presses, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(sink.log.empty());  // its chord is never sent

    accessibility.closes = false;
    executor->run(Action::preset("Close window"));
    EXPECT_EQ(errors, Lines{"The focused window doesn’t expose an accessible close button."});
    EXPECT_TRUE(sink.log.empty());
}

// A desktop that performs window and desktop commands itself gets them, presets and recorded
// chords alike; what it refuses is reported with the message of the way it replaces.
struct DesktopCase {
    const char* name;
    // Some rows use a preset and others a recorded chord, which passes through the paced queue
    // first.
    Action action;
    DesktopAction performed;
    // The one error expected on refusal. It is either the executor's fixed message or, for
    // application windows, the text that the desktop itself returned.
    std::string_view refusal;
    Lines log;  // of the sink, which is never used for these
};

// The desktop-switch rows expect a spaceRequested line because that callback runs even when the
// desktop does the switching. Minimize and Hide application both arrive as minimize.
const DesktopCase desktopCases[] = {
    {"PreviousDesktop",
     Action::preset("Previous desktop"),
     DesktopAction::previousDesktop,
     Executor::noDesktopShortcut,
     {"spaceRequested 123"}},
    {"RecordedNextDesktop",
     Action::keys({Chord{124, control, "k"}}),
     DesktopAction::nextDesktop,
     Executor::noDesktopShortcut,
     {"spaceRequested 124"}},
    {"CloseWindow",
     Action::preset("Close window"),
     DesktopAction::closeWindow,
     Executor::noCloseButton,
     {}},
    {"ShowDesktop",
     Action::preset("Show desktop"),
     DesktopAction::showDesktop,
     Executor::noKeyboardEvents,
     {}},
    {"Minimize",
     Action::preset("Minimize"),
     DesktopAction::minimize,
     Executor::noKeyboardEvents,
     {}},
    {"HideApplication",
     Action::preset("Hide application"),
     DesktopAction::minimize,
     Executor::noKeyboardEvents,
     {}},
    {"FullScreen",
     Action::preset("Toggle full screen"),
     DesktopAction::fullScreen,
     Executor::noKeyboardEvents,
     {}},
    {"MissionControl",
     Action::preset("Mission Control"),
     DesktopAction::missionControl,
     Executor::noMissionControl,
     {}},
    {"ApplicationWindows",
     Action::keys({Chord{125, control, "k"}}),
     DesktopAction::applicationWindows,
     "refused",
     {}},
};

class DesktopScript : public ExecutorTest, public ::testing::WithParamInterface<DesktopCase> {
protected:
    // The executor already exists at this point, so these tests pass only if it looks up the
    // desktop when an action runs and not when it is created.
    DesktopScript() { workspace.desktop = &desktop; }
    testing::FakeDesktopActions desktop;
};

// Each action runs twice, first accepted and then refused. The error list is not cleared in
// between, so the second pass also proves that the first one reported nothing.
TEST_P(DesktopScript, TheDesktopPerformsItAndWhatItRefusesIsReported) {
    const auto& c = GetParam();
    for (const bool refuse : {false, true}) {
        if (refuse) desktop.refused.insert(c.performed);
        sink.log.clear();
        executor->run(c.action);
        // Recorded chords need the scheduler. The 200 ms cover the chord and its 100 ms pause, so
        // the second pass starts with no sequence running.
        scheduler.advance(milliseconds(200));
        // The fake records refused actions as well, which is why the count reaches 2.
        EXPECT_EQ(desktop.performed.size(), refuse ? 2u : 1u);
        EXPECT_EQ(desktop.performed.back(), c.performed);
        EXPECT_EQ(sink.log, c.log);
        EXPECT_TRUE(sink.chordEvents.empty());
        EXPECT_EQ(errors, refuse ? Lines{std::string(c.refusal)} : Lines{});
    }
    // A refusal must not fall back on the close button or on launching an overview.
    EXPECT_EQ(accessibility.presses, 0);
    EXPECT_TRUE(workspace.launches.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, DesktopScript, ::testing::ValuesIn(desktopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Other presets stay chords or their keys, and a replaced Space poster still gets its events.
TEST_F(ExecutorTest, TheDesktopsCommandsLeaveOtherPresetsAndAReplacedPosterAlone) {
    testing::FakeDesktopActions desktop;
    workspace.desktop = &desktop;
    std::vector<KeyEvent> posted;
    executor->postSpaceEvent = [&](const KeyEvent& event) { posted.push_back(event); };
    executor->run(Action::preset("Copy"));
    executor->run(Action::preset("Next desktop"));
    // Next desktop is a command this desktop could perform, but the replaced poster takes
    // precedence and gets the four events for an arrow without control held.
    EXPECT_TRUE(desktop.performed.empty());
    EXPECT_EQ(posted.size(), 4u);
    EXPECT_EQ(sink.log, (Lines{"preset Copy 0x40000+46", "spaceRequested 124"}));
}

// Each media key is a complete press, and the second preset starts only after the first key is
// released. The number 0 in the log stands for soundUp.
TEST_F(ExecutorTest, MediaPresetsPostDownThenUp) {
    scheduler.advance(milliseconds(2500));
    executor->run(Action::preset("Volume up"));
    executor->run(Action::preset("Play or pause"));
    EXPECT_EQ(sink.log, (Lines{"media 0 down", "media 0 up", "media 16 down", "media 16 up"}));
    EXPECT_EQ(sink.mediaEvents.front(), std::pair(MediaKey::soundUp, true));
}

// Unlike a click or scroll that can't be made, a failed media event leaves no message.
TEST_F(ExecutorTest, MediaEventThatCannotBeMadeIsSkippedSilently) {
    sink.mediaFails = true;
    executor->run(Action::preset("Mute"));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(sink.mediaEvents.empty());
}

// Preset names are matched with their case, so "copy" is as unknown as a name that doesn't exist.
// Advancing the clock gives anything queued by mistake time to show up.
TEST_F(ExecutorTest, UnknownPresetNativeAndDisabledDoNothing) {
    executor->run(Action::preset("copy"));
    executor->run(Action::preset("No such preset"));
    executor->run(Action::native());
    executor->run(Action::disabled());
    scheduler.advance(milliseconds(500));
    EXPECT_TRUE(sink.log.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(workspace.opened.empty());
}

// Both kinds of location reach the workspace as full addresses, within the call and without going
// through the launcher.
TEST_F(ExecutorTest, OpensWebAddressesAndFiles) {
    executor->run(Action::open(*Url::parse("https://example.com/docs/page")));
    executor->run(Action::open(Url::file("/home/user/notes.txt", false)));
    EXPECT_EQ(workspace.opened,
              (Lines{"https://example.com/docs/page", "file:///home/user/notes.txt"}));
    EXPECT_TRUE(errors.empty());
}

// A web or mail address is quoted in full, while a file is named without its folders:
// /home/user/notes.txt becomes notes.txt.
TEST_F(ExecutorTest, RefusedLocationIsReportedByTheWholeAddressOrTheFileName) {
    const struct {
        Url url;
        const char* error;
    } cases[] = {
        {*Url::parse("https://example.com/docs/page"),
         "Couldn’t open https://example.com/docs/page. Check the destination."},
        {*Url::parse("mailto:someone@example.com"),
         "Couldn’t open mailto:someone@example.com. Check the destination."},
        {Url::file("/home/user/notes.txt", false),
         "Couldn’t open notes.txt. Check the destination."},
    };
    for (const auto& c : cases) {
        errors.clear();
        workspace.refused = {c.url.absolute()};
        executor->run(Action::open(c.url));
        EXPECT_EQ(errors, Lines{c.error}) << c.url.absolute();
    }
}

// A location ending in .app or .desktop is launched instead of opened. The outcome comes later
// through the completion, and only the one carrying a text is reported.
TEST_F(ExecutorTest, ApplicationsAreLaunchedAndTheirErrorsReported) {
    executor->run(Action::open(Url::file("/Applications/Missing.app", true)));
    executor->run(
        Action::open(Url::file("/usr/share/applications/org.example.Editor.desktop", false)));
    ASSERT_EQ(workspace.launches.size(), 2u);
    EXPECT_TRUE(workspace.opened.empty());
    EXPECT_EQ(workspace.launches[1].what,
              "file:///usr/share/applications/org.example.Editor.desktop");

    workspace.launches[0].done(std::string("The application can’t be found."));
    workspace.launches[1].done(std::nullopt);
    scheduler.drain();
    EXPECT_EQ(errors, Lines{"The application can’t be found."});
}

// The .app ending counts for files only; a web address with the same ending still goes to the
// workspace's open.
TEST_F(ExecutorTest, WebAddressEndingInAppIsOpenedNotLaunched) {
    executor->run(Action::open(*Url::parse("https://example.com/get.app")));
    EXPECT_EQ(workspace.opened.size(), 1u);
    EXPECT_TRUE(workspace.launches.empty());
}

TEST_F(ExecutorTest, CompletionAfterTheExecutorIsGoneDoesNothing) {
    executor->run(Action::open(Url::file("/Applications/Missing.app", true)));
    // The completion is copied so that it can be called after the executor has been released.
    auto done = workspace.launches[0].done;
    // This drops the fixture's pointer. A completion that used the executor without checking that
    // it still exists would then touch freed memory.
    executor.reset();
    done(std::string("late"));
    scheduler.drain();
    EXPECT_TRUE(errors.empty());
}

// Each chord adds two events. Chord 0 goes at 0 ms, 1 at 100 and 2 at 200; chord 3, added at 150,
// waits its turn until 300, and the run ends at 400.
TEST_F(ExecutorTest, SequenceIsPacedAndJoinedByALaterOne) {
    executor->run(sequence({chord(0), chord(1), chord(2)}));
    EXPECT_TRUE(sink.log.empty());  // the sender task starts on the next turn
    scheduler.drain();
    EXPECT_EQ(sink.log, (Lines{"key 0 down 0x0", "key 0 up 0x0"}));
    scheduler.advance(milliseconds(99));
    EXPECT_EQ(sink.chordEvents.size(), 2u);
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(sink.chordEvents.size(), 4u);
    scheduler.advance(milliseconds(50));
    executor->run(sequence({chord(3)}));  // joins the running task
    scheduler.advance(milliseconds(50));
    EXPECT_EQ(sink.chordEvents.size(), 6u);
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(sink.chordEvents.size(), 8u);
    // Entries 0 to 5 belong to the first three chords, so index 6 is the key-down of the chord
    // that joined.
    EXPECT_EQ(sink.chordEvents[6].code, 3);
    EXPECT_TRUE(executor->sending());
    scheduler.advance(milliseconds(100));  // the pause after the last chord, then it ends
    EXPECT_FALSE(executor->sending());
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// The new chord arrives 60 ms into the pause after the last one. It must wait the remaining 40 ms,
// or two chords would follow each other too closely.
TEST_F(ExecutorTest, SequenceDuringTheLastPauseContinuesTheRun) {
    executor->run(sequence({chord(0)}));
    scheduler.drain();
    scheduler.advance(milliseconds(60));
    executor->run(sequence({chord(1)}));
    scheduler.drain();
    EXPECT_EQ(sink.chordEvents.size(), 2u);  // waits for the pause of the running task
    scheduler.advance(milliseconds(40));
    EXPECT_EQ(sink.chordEvents.size(), 4u);
}

// The scheduler stands still while the queue is filled, so nothing leaves it. A sequence that
// doesn't fit is refused whole: 60 + 5 = 65 adds none of its chords, while 60 + 4 = 64 just fits.
TEST_F(ExecutorTest, QueueHoldsAtMostSixtyFourChords) {
    for (int i = 0; i < 4; ++i) executor->run(fifteen());
    EXPECT_EQ(executor->queued(), 60u);
    executor->run(sequence(std::vector<Chord>(5, chord(1))));
    EXPECT_EQ(errors, Lines{"Too many shortcuts queued."});
    EXPECT_EQ(executor->queued(), 60u);
    executor->run(sequence(std::vector<Chord>(4, chord(2))));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(executor->queued(), 64u);
    executor->run(sequence({chord(3)}));
    EXPECT_EQ(errors.size(), 2u);

    // Sending 64 chords at 100 ms each takes 6.4 seconds, so the queue is empty well before this
    // ends.
    scheduler.advance(std::chrono::seconds(10));
    ASSERT_EQ(sink.chordEvents.size(), 128u);
    // The first 60 chords fill entries 0 to 119. Finding code 2 next confirms that none of the
    // refused chords with code 1 got in.
    EXPECT_EQ(sink.chordEvents[120].code, 2);
    EXPECT_FALSE(executor->sending());
}

// Cancelling ends the run at once, not at the end of its pause. The next sequence therefore sends
// its first chord on the next turn, and the old timer must not send anything.
TEST_F(ExecutorTest, CancelInThePauseDropsTheRestAndANewSequenceStartsAfresh) {
    executor->run(sequence({chord(0), chord(1), chord(2)}));
    scheduler.drain();
    scheduler.advance(milliseconds(50));
    executor->cancel();
    EXPECT_FALSE(executor->sending());
    EXPECT_EQ(executor->queued(), 0u);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(sink.chordEvents.size(), 2u);

    executor->run(sequence({chord(5), chord(6)}));
    EXPECT_TRUE(executor->sending());
    scheduler.drain();
    EXPECT_EQ(sink.chordEvents.size(), 4u);
    // The two events sent before the cancel are still counted, so index 2 is the first event of
    // the new sequence.
    EXPECT_EQ(sink.chordEvents[2].code, 5);
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(sink.chordEvents.size(), 6u);
}

// The cancelled sender has not had its first turn when a new sequence is queued. It must not wake
// up and send chord 0, or send the new chord a second time.
TEST_F(ExecutorTest, CancelBeforeTheFirstChordSendsNothing) {
    executor->run(sequence({chord(0)}));
    executor->cancel();
    executor->run(sequence({chord(1)}));
    scheduler.advance(std::chrono::seconds(1));
    ASSERT_EQ(sink.chordEvents.size(), 2u);
    EXPECT_EQ(sink.chordEvents[0].code, 1);
}

// A scheduled sender must not keep the executor alive: once the fixture's pointer is gone, the two
// queued chords are never sent.
TEST_F(ExecutorTest, PendingSenderDoesNothingOnceTheExecutorIsGone) {
    executor->run(sequence({chord(0), chord(1)}));
    executor.reset();
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sink.log.empty());
}

}  // namespace
}  // namespace vostrel
