/*
 * Runs a MouseEngine against fakes and a hand-moved clock, so launch checks, tap answers, timed
 * actions and link messages are tested without real input or waiting. A test stores settings and
 * adjusts the fakes, launches the engine, then feeds mouse events to the fake tap or messages to
 * the fake link. The tap answers at once whether an event is swallowed; other work waits until the
 * scheduler is drained or advanced. Results are read from the sink's log, the messages the link
 * peer collected and the fakes' counters. Settings stored after the launch reach the engine
 * through a settings message, and the status sent at launch is normally message 0.
 */
#include "engine/mouse_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine_script.hpp"
#include "fake_preferences.hpp"
#include "fakes/fake_accessibility.hpp"
#include "fakes/fake_link.hpp"
#include "fakes/fake_process.hpp"
#include "fakes/fake_sink.hpp"
#include "fakes/fake_tap.hpp"
#include "fakes/fake_workspace.hpp"
#include "manual_scheduler.hpp"
#include "model/json.hpp"

namespace vostrel {
namespace {

using std::chrono::milliseconds;
using Type = MouseEventType;
using Messages = std::vector<EngineMessage>;
using Arguments = std::vector<std::string>;

// The fixture registers a running application under this number and the good arguments name it, so
// both must change together. The row "no_such_process" relies on 4243 not being registered.
constexpr std::int32_t hostPid = 4242;
// Upper case on purpose: one launch test passes the same identifier in lower case and still
// expects the folder name in this form.
constexpr const char* uuidText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// Four neighbouring bits, 0x20000 + 0x40000 + 0x80000 + 0x100000. A button pressed with all of
// them set is the emergency click, which pauses remapping.
constexpr std::uint64_t allFour = 0x1E0000;

// The number and the identifier must follow the flag directly, in this order. The program path in
// front plays no part in the checks: another test launches successfully with "engine" in its
// place.
Arguments goodArguments() {
    return {"/opt/Vostrel.app/Contents/Helpers/Vostrel Mouse.app/Contents/MacOS/Vostrel Mouse",
            "--vostrel", std::to_string(hostPid), uuidText};
}

// Button 4: click and double click; button 5: a single click only; button 7 in the
// application "org.example.app" only.
Config remapping() {
    Config config;
    // Without this the engine reports buttons but remaps none, so every test of an action depends
    // on it.
    config.setup = true;
    auto& global = config.profiles.at("*").rules;
    // Because button 4 also has a double click, its single click can't go out at the press: it
    // waits 280 ms after the release for a second press. Button 5 has no such rival and acts at
    // the press.
    global["4/Single click"] = Action::preset("Copy");
    global["4/Double click"] = Action::preset("Paste");
    global["5/Single click"] = Action::preset("Next desktop");
    config.profiles["org.example.app"] =
        Profile{"Example", {{"7/Single click", Action::preset("Undo")}}};
    return config;
}

// Owns the fakes and the engine under test. The constructor leaves everything in a state where
// launch() succeeds, so a test changes just the one condition it is about, before launching.
class MouseEngineTest : public ::testing::Test {
protected:
    MouseEngineTest() {
        // The bundle must equal the engine's host path and the second value, terminated, must be
        // false; otherwise the launch ends the engine.
        process.applications[hostPid] = RunningApplication{"/opt/Vostrel.app", false};
        store(remapping());
    }

    // Changes the stored text only. A running engine keeps its old rules until a settings message
    // makes it read them again.
    void store(const Config& config) { (void)preferences.set("settings", encode(config).value()); }

    // Builds the engine without launching it, for tests that need only what it works out from its
    // own path. The one fake workspace fills two ports.
    std::shared_ptr<MouseEngine> make() {
        return MouseEngine::create(MouseEngine::Ports{scheduler, tap, sink, workspace, workspace,
                                                      accessibility, process, watch, preferences,
                                                      peer.opener()});
    }

    void launch(const Arguments& arguments = goodArguments()) {
        engine = make();
        engine->launch(arguments);
        // Runs what the launch left on the scheduler, so tests can look at the tap and the sent
        // messages right away.
        scheduler.drain();
    }

    // One event through the tap and the main thread; the tap's answer.
    bool event(Type type, std::int64_t button, std::uint64_t flags = 0) {
        // The time stamp follows the manual clock, turned from milliseconds into nanoseconds: at
        // 50 ms it is 50,000,000. Events and timers therefore agree on how much time has passed.
        const auto answer = tap.deliver(
            type,
            MouseEvent{button, flags,
                       static_cast<std::uint64_t>(testing::msSinceStart(scheduler.now()).count()) *
                           1'000'000u});
        scheduler.drain();
        // No answer from the tap counts as "not swallowed", so a false here doesn't tell a passed
        // event from one the tap never answered.
        return answer.value_or(false);
    }

    // Press, 50 ms, release. The flags go with the press alone, so an emergency click is released
    // with no modifiers held. Every button but 0 is sent as an "other" button, so this can't stand
    // for a right click.
    void click(std::int64_t button, std::uint64_t flags = 0) {
        const Type down = button == 0 ? Type::leftMouseDown : Type::otherMouseDown;
        const Type up = button == 0 ? Type::leftMouseUp : Type::otherMouseUp;
        event(down, button, flags);
        scheduler.advance(milliseconds(50));
        event(up, button);
    }

    // The messages from the given position on; from must not exceed the number sent. sentSince(1)
    // leaves out the status of a normal launch.
    Messages sentSince(std::size_t from) const {
        return Messages(peer.sent.begin() + static_cast<std::ptrdiff_t>(from), peer.sent.end());
    }

    testing::ManualScheduler scheduler;
    testing::FakeTap tap;
    testing::FakeSink sink;
    testing::FakeWorkspace workspace;
    testing::FakeAccessibility accessibility;
    testing::FakeProcess process;
    testing::FakeWatch watch;
    testing::FakePreferences preferences;
    testing::LinkPeer peer;
    // Declared last and so released first, while the fakes handed to its ports still exist.
    std::shared_ptr<MouseEngine> engine;
};

// Launch arguments that must end the engine at once, with nothing sent and no tap.
struct BadLaunch {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Arguments arguments;
};

class MalformedLaunch : public MouseEngineTest, public ::testing::WithParamInterface<BadLaunch> {};

// Each row must fail before anything outside the engine is touched: no message, no tap, no
// callback left with the workspace.
TEST_P(MalformedLaunch, EndsWithoutAMessage) {
    launch(GetParam().arguments);
    EXPECT_EQ(process.terminations, 1);
    EXPECT_TRUE(engine->ended());
    EXPECT_TRUE(peer.sent.empty());
    EXPECT_EQ(tap.starts, 0);
    EXPECT_FALSE(workspace.activated);
}

// Must stay above the table: objects at namespace scope in one source file are initialised in
// order, and the rows copy this string.
const std::string pid = std::to_string(hostPid);

// Each row spoils one thing. The overflow rows lie one step outside 32 bits: 2147483648 is one
// above the largest value and -2147483649 one below the smallest. In the last row a good flag
// follows a bad one, which shows that the search doesn't go on after the first.
const BadLaunch badLaunches[] = {
    {"no_arguments", {}},
    {"no_flag", {"engine", pid, uuidText}},
    {"flag_alone", {"engine", "--vostrel"}},
    {"no_uuid", {"engine", "--vostrel", pid}},
    {"flag_is_case_sensitive", {"engine", "--Vostrel", pid, uuidText}},
    {"letter_among_digits", {"engine", "--vostrel", "42a42", uuidText}},
    {"empty_number", {"engine", "--vostrel", "", uuidText}},
    {"sign_alone", {"engine", "--vostrel", "+", uuidText}},
    {"two_signs", {"engine", "--vostrel", "+-4242", uuidText}},
    {"space_before_number", {"engine", "--vostrel", " 4242", uuidText}},
    {"overflow", {"engine", "--vostrel", "2147483648", uuidText}},
    {"negative_overflow", {"engine", "--vostrel", "-2147483649", uuidText}},
    {"no_such_process", {"engine", "--vostrel", "4243", uuidText}},
    {"bad_uuid", {"engine", "--vostrel", pid, "not-a-uuid"}},
    {"uuid_without_dashes", {"engine", "--vostrel", pid, "E621E1F8C36C495A93FC0C247A3E6E5F"}},
    {"only_the_first_flag_counts",
     {"engine", "--vostrel", "x", uuidText, "--vostrel", pid, uuidText}},
};

INSTANTIATE_TEST_SUITE_P(Rows, MalformedLaunch, ::testing::ValuesIn(badLaunches),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole text must be a decimal number with at most one sign. A trailing space or the x in
// "0x10" refuses it all instead of yielding the digits read so far, and leading zeros don't mean
// octal: "007" is 7.
TEST_F(MouseEngineTest, ProcessNumbers) {
    EXPECT_EQ(MouseEngine::processNumber("4242"), 4242);
    EXPECT_EQ(MouseEngine::processNumber("+4242"), 4242);
    EXPECT_EQ(MouseEngine::processNumber("-17"), -17);
    EXPECT_EQ(MouseEngine::processNumber("007"), 7);
    EXPECT_EQ(MouseEngine::processNumber("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit a 32-bit int, so negating it would
    // not be an int constant.
    EXPECT_EQ(MouseEngine::processNumber("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(MouseEngine::processNumber("99999999999999999999999"), std::nullopt);
    EXPECT_EQ(MouseEngine::processNumber("4242 "), std::nullopt);
    EXPECT_EQ(MouseEngine::processNumber("0x10"), std::nullopt);
}

// The host is worked out from the engine's own bundle, without a launch. Going up from
// Vostrel.app/Contents/Helpers/Vostrel Mouse.app passes Helpers and Contents and arrives at
// Vostrel.app.
TEST_F(MouseEngineTest, HostIsTheBundleThreeFoldersUp) {
    engine = make();
    EXPECT_EQ(engine->host(), std::filesystem::path("/opt/Vostrel.app"));
}

// The number belongs to a running application, but its bundle isn't the host. The link must stay
// unopened, since the check comes before it.
TEST_F(MouseEngineTest, AnotherApplicationIsRefused) {
    process.applications[hostPid].bundle = "/opt/Other.app";
    launch();
    EXPECT_EQ(process.terminations, 1);
    EXPECT_EQ(peer.opens, 0);
}

// The last part of the path matches and the folder differs, so comparing names alone would let
// this through.
TEST_F(MouseEngineTest, ACopyOfTheMainProgramElsewhereIsRefused) {
    process.applications[hostPid].bundle = "/home/user/Vostrel.app";
    launch();
    EXPECT_EQ(process.terminations, 1);
}

TEST_F(MouseEngineTest, ApplicationWithoutBundleIsRefused) {
    process.applications[hostPid].bundle = std::nullopt;
    launch();
    EXPECT_EQ(process.terminations, 1);
}

// Three folders up from the engine's own path is /link/Vostrel.app, which differs from the
// registered bundle as text. Resolving the link turns it into /usr/lib/vostrel/Vostrel.app, and
// the two agree.
TEST_F(MouseEngineTest, LinksAreResolvedBeforeComparing) {
    process.applications[hostPid].bundle = "/usr/lib/vostrel/Vostrel.app";
    process.own = "/link/Vostrel.app/Contents/Helpers/Vostrel Mouse.app";
    process.links["/link/Vostrel.app"] = "/usr/lib/vostrel/Vostrel.app";
    launch();
    EXPECT_EQ(process.terminations, 0);
    EXPECT_EQ(peer.opens, 1);
}

// The one attempt to open the link comes after the host check and before the tap, so a failure
// leaves no tap behind.
TEST_F(MouseEngineTest, LinkThatCannotBeOpenedEnds) {
    peer.refuse = true;
    launch();
    EXPECT_EQ(peer.opens, 1);
    EXPECT_EQ(process.terminations, 1);
    EXPECT_EQ(tap.starts, 0);
}

// The link's folder lies inside the temporary directory, so without one there is nothing to open.
TEST_F(MouseEngineTest, NoTemporaryDirectoryEnds) {
    process.temporary = std::nullopt;
    launch();
    EXPECT_EQ(process.terminations, 1);
    EXPECT_EQ(peer.opens, 0);
}

// The watch exists by the time the engine finds the program terminated, and ending must cancel it.
// No status goes out, although the link may be open by then.
TEST_F(MouseEngineTest, MainProgramAlreadyGoneEnds) {
    process.applications[hostPid].terminated = true;
    launch();
    EXPECT_EQ(process.terminations, 1);
    EXPECT_TRUE(peer.sent.empty());
    EXPECT_TRUE(watch.watched.at(hostPid)->cancelled);
}

// Covers the gap between finding the program in the list and watching it: the entry still looks
// alive, and only the watch tells that it is gone.
TEST_F(MouseEngineTest, MainProgramGoneBeforeTheWatchEnds) {
    watch.gone = true;
    launch();
    EXPECT_EQ(process.terminations, 1);
    EXPECT_TRUE(peer.sent.empty());
}

TEST_F(MouseEngineTest, LaunchOpensTheLinkFolderAndSendsOneStatus) {
    // Arguments before the flag and after the identifier are ignored, a plus sign is accepted, and
    // the lower-case identifier is normalised, as the folder below shows.
    launch({"engine", "-psn", "--vostrel", "+4242", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "x"});
    EXPECT_EQ(process.terminations, 0);
    EXPECT_EQ(process.endsWith, std::vector<std::int32_t>{4242});
    EXPECT_EQ(peer.folder, std::filesystem::path("/run/user/1000") / uuidText);
    EXPECT_EQ(peer.sent, Messages{EngineMessage::status(true, true)});
    // The preferences are refreshed once at launch and once more for each settings message, so
    // that text stored by another program is seen.
    EXPECT_EQ(preferences.refreshes, 1);
    EXPECT_EQ(engine->config(), remapping());
    EXPECT_EQ(tap.starts, 1);
    EXPECT_TRUE(workspace.activated);
}

// The first value of a status is the permission, the second whether the tap listens. Without
// permission no tap is even tried.
TEST_F(MouseEngineTest, UntrustedLaunchReportsBothFalse) {
    workspace.trust = false;
    launch();
    EXPECT_EQ(peer.sent, Messages{EngineMessage::status(false, false)});
    EXPECT_EQ(tap.starts, 0);
}

// Permission alone isn't enough for the second value: here the tap is tried and refused, so the
// pair differs.
TEST_F(MouseEngineTest, RefusedTapReportsNotListening) {
    tap.refuse = true;
    launch();
    EXPECT_EQ(peer.sent, Messages{EngineMessage::status(true, false)});
}

// A tap that ends by itself says at once that nothing listens; the next check starts a new one.
TEST_F(MouseEngineTest, TapThatEndsReportsNotListeningAndCheckRestartsIt) {
    launch();
    tap.end();
    // The end of the tap is reported through the main thread, so the scheduler has to run before
    // the message can be looked for. The answer to a check is there as soon as deliver returns.
    scheduler.drain();
    EXPECT_EQ(peer.sent.back(), EngineMessage::status(true, false));
    peer.deliver(EngineMessage::check());
    EXPECT_EQ(peer.sent.back(), EngineMessage::status(true, true));
    EXPECT_EQ(tap.starts, 2);
}

// Ending this way must leave nothing behind: the tap is stopped and the workspace callback
// cleared. The size of 1 at the end is the launch status alone, so the late check got no answer.
TEST_F(MouseEngineTest, MainProgramExitEndsTheEngine) {
    launch();
    watch.exit(hostPid);
    EXPECT_EQ(process.terminations, 1);
    EXPECT_FALSE(tap.running());
    EXPECT_FALSE(workspace.activated);
    // Nothing is handled once it ends.
    peer.deliver(EngineMessage::check());
    EXPECT_EQ(peer.sent.size(), 1u);
}

TEST_F(MouseEngineTest, MappedClickIsSwallowedAndPerformed) {
    launch();
    // The release is swallowed like the press; otherwise the application under the pointer would
    // get a release without its press.
    EXPECT_TRUE(event(Type::otherMouseDown, 5));
    EXPECT_TRUE(event(Type::otherMouseUp, 5));
    // Button 5 performs "Next desktop": the main program hears of the switch.
    EXPECT_EQ(sentSince(1), Messages{EngineMessage::spaceRequested(124)});
    EXPECT_EQ(sink.desktops, std::vector{SpaceDirection::right});
}

// Button 8: a shortcut of one chord, 9: a preset typed as keys, 10: a sequence of two chords,
// 11: a shortcut of one chord besides a double click.
Config loneClicks() {
    Config config = remapping();
    auto& global = config.profiles.at("*").rules;
    // The kind of rule decides the path. Buttons 8 and 9 can be sent from the tap itself; a
    // sequence needs pacing, and button 11 must first wait to see whether a second click comes.
    global["8/Single click"] = Action::keys({Chord{11, 0x40000, "⌃B"}});
    global["9/Single click"] = Action::preset("Copy");
    global["10/Single click"] = Action::keys({Chord{0, 0x100000, "⌘A"}, Chord{1, 0x100000, "⌘S"}});
    global["11/Single click"] = Action::keys({Chord{2, 0x100000, "⌘D"}});
    global["11/Double click"] = Action::preset("Paste");
    return config;
}

// One chord makes four log lines: modifier down, key down, key up, modifier up. The counts below
// are multiples of this, so 8 lines are two chords and 12 are three.
const std::vector<std::string> controlB = {"key 59 down 0x40000", "key 11 down 0x40000",
                                           "key 11 up 0x40000", "key 59 up 0x0"};

// One event through the tap alone, the main thread not run.
class LoneClickTest : public MouseEngineTest {
protected:
    // The base constructor has already stored remapping(); this replaces it, in time because the
    // engine is launched later.
    LoneClickTest() { store(loneClicks()); }

    // Like event(), but leaves the scheduler alone. What is in the log right after it was sent by
    // the tap, not by work waiting for the main thread.
    bool tapOnly(Type type, std::int64_t button) {
        const auto ms = static_cast<std::uint64_t>(testing::msSinceStart(scheduler.now()).count());
        return tap.deliver(type, MouseEvent{button, 0, ms * 1'000'000u}).value_or(false);
    }
};

TEST_F(LoneClickTest, ItsChordOrPresetGoesOutFromTheTapBeforeTheMainThreadRuns) {
    launch();
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 8));
    EXPECT_EQ(sink.log, controlB);
    EXPECT_TRUE(tapOnly(Type::otherMouseUp, 8));
    scheduler.drain();
    EXPECT_EQ(sink.log, controlB) << "performed once";
    sink.log.clear();
    // The pause after a chord is 100 ms. Without waiting it out the preset would not go out
    // straight from the tap.
    scheduler.advance(milliseconds(100));
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 9));
    EXPECT_EQ(sink.log, std::vector<std::string>{"preset Copy 0x40000+46"});
    EXPECT_TRUE(tapOnly(Type::otherMouseUp, 9));
    scheduler.drain();
    EXPECT_EQ(sink.log.size(), 1u);
    EXPECT_EQ(peer.sent.size(), 1u) << "nothing reported";
}

// Chords are sent at least 100 ms apart, whichever thread sends them. The tap may send one itself
// only when nothing is queued and the pause is over; otherwise the chord joins the queue.
TEST_F(LoneClickTest, AChordAfterAnotherWaitsOutThePauseInOrder) {
    launch();
    // A sequence being sent: the chord comes after the sequence's last chord, paced.
    click(10);
    EXPECT_EQ(sink.log.size(), 4u);
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 8));
    EXPECT_EQ(sink.log.size(), 4u) << "a sequence is being sent";
    scheduler.drain();
    // The sequence began 50 ms ago, because click() holds the button that long. Its second chord
    // is due at 100 ms and button 8's at 200 ms, so the log has 8 lines at 150 ms and 12 at 250
    // ms.
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(sink.log.size(), 8u);
    scheduler.advance(milliseconds(100));
    ASSERT_EQ(sink.log.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(sink.log.begin() + 8, sink.log.end()), controlB);
    (void)event(Type::otherMouseUp, 8);
    // Lets the pause after the last chord run out, so that the next press can be sent from the tap
    // again.
    scheduler.advance(milliseconds(200));
    sink.log.clear();
    // One sent from the tap paces the next as well.
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 8));
    EXPECT_EQ(sink.log, controlB);
    (void)tapOnly(Type::otherMouseUp, 8);
    scheduler.drain();
    // The second press comes 30 ms after the first chord. 30 + 69 = 99 ms is still inside the
    // pause; one more millisecond makes 100 and the chord goes out.
    scheduler.advance(milliseconds(30));
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 8));
    scheduler.drain();
    EXPECT_EQ(sink.log.size(), 4u) << "within the pause";
    scheduler.advance(milliseconds(69));
    EXPECT_EQ(sink.log.size(), 4u);
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(sink.log.size(), 8u);
}

TEST_F(LoneClickTest, WhatTheMainThreadStillHasToDoComesFirst) {
    launch();
    // A press of another button not yet handled there (a desktop switch, performed there
    // only): its action stays first.
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 5));
    // Swallowed at once although its chord is held back: the tap's answer doesn't depend on when
    // the action is performed.
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 8));
    EXPECT_EQ(sink.log, std::vector<std::string>{});
    scheduler.drain();
    // One line for the desktop switch and four for the chord, in the order of the presses.
    ASSERT_EQ(sink.log.size(), 5u);
    EXPECT_EQ(sink.log.front(), "desktop right");
    (void)event(Type::otherMouseUp, 5);
    (void)event(Type::otherMouseUp, 8);
    scheduler.advance(milliseconds(200));
    sink.log.clear();
    // A click of button 11 waiting for its second: the next press settles it on the main
    // thread, even once the rules have become a lone click.
    click(11);
    Config config = loneClicks();
    // With the double click gone, button 11 has a lone click and could be sent from the tap, but
    // the click still waiting must go first. Sending directly would swap the two.
    config.profiles.at("*").rules.erase("11/Double click");
    store(config);
    peer.deliver(EngineMessage::settings());
    EXPECT_TRUE(tapOnly(Type::otherMouseDown, 11));
    EXPECT_EQ(sink.log, std::vector<std::string>{});
    scheduler.drain();
    // The waiting click, then this one's after the pause.
    EXPECT_EQ(sink.log.size(), 4u);
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(sink.log.size(), 8u);
}

// Reporting presses to the main program takes the main thread for each event, and that must not
// perform again what the tap has sent.
TEST_F(LoneClickTest, WhileReportedItIsStillPerformedOnce) {
    launch();
    peer.deliver(EngineMessage::visible(true));
    click(8);
    click(9);
    scheduler.advance(milliseconds(200));
    // Four lines for button 8's chord and one for button 9's preset. The 200 ms above leave room
    // for the pause between them.
    EXPECT_EQ(sink.log.size(), 5u);
    EXPECT_EQ(sentSince(1),
              (Messages{EngineMessage::button(8, true), EngineMessage::button(8, false),
                        EngineMessage::button(9, true), EngineMessage::button(9, false)}));
}

// Button 4's click and double click give way to its drag up once it moves far enough.
TEST_F(MouseEngineTest, ADragPerformsItsActionAtTheReleaseAndNothingElse) {
    Config config = remapping();
    config.profiles.at("*").rules["4/Drag up"] = Action::keys({Chord{11, 0x40000, "⌃B"}});
    store(config);
    launch();
    ButtonSet followed;
    followed.set(4);
    // The tap is told which buttons have a drag rule. Only button 4 has one here, though button 5
    // and others are mapped.
    EXPECT_EQ(tap.followed, followed);

    EXPECT_TRUE(event(Type::otherMouseDown, 4));
    MouseEvent motion{0, 0, 0};
    // A negative dy is upward. The motion is swallowed too, as the answer below shows, so the
    // pointer stays put during a mapped drag.
    motion.dy = -50;
    EXPECT_EQ(tap.deliver(Type::mouseMoved, motion), std::optional(true));
    scheduler.drain();
    EXPECT_TRUE(sink.log.empty());
    scheduler.advance(milliseconds(50));
    EXPECT_TRUE(event(Type::otherMouseUp, 4));
    EXPECT_EQ(sink.log, controlB);
    // Longer than the 280 ms a click waits, so a click left over from the same press would show up
    // here.
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(sink.log, controlB);
}

TEST_F(MouseEngineTest, ExecutorFailuresAreSentAsErrors) {
    Config config = remapping();
    config.profiles.at("*").rules["6/Single click"] = Action::preset("Close window");
    store(config);
    // Makes the fake refuse to close the window, which is the failure the executor has to put into
    // a sentence for the main program.
    accessibility.closes = false;
    launch();
    click(6);
    EXPECT_EQ(sentSince(1), Messages{EngineMessage::error(
                                "The focused window doesn’t expose an accessible close button.")});
}

// Unreadable text and no text at all both give a default Config; the old rules aren't kept.
// Readable settings stored later bring remapping back without a new launch.
TEST_F(MouseEngineTest, SettingsReloadsAndFallsBackToDefaults) {
    launch();
    EXPECT_TRUE(engine->config().setup);
    (void)preferences.set("settings", "{ not json");
    peer.deliver(EngineMessage::settings());
    EXPECT_EQ(engine->config(), Config{});
    EXPECT_EQ(preferences.refreshes, 2);
    EXPECT_FALSE(event(Type::otherMouseDown, 4));  // defaults are not set up

    (void)preferences.remove("settings");
    peer.deliver(EngineMessage::settings());
    EXPECT_EQ(engine->config(), Config{});

    store(remapping());
    peer.deliver(EngineMessage::settings());
    EXPECT_TRUE(event(Type::otherMouseDown, 4));
    EXPECT_EQ(peer.sent.size(), 1u);  // settings are never answered
}

// The settings arrive while button 4's click is within its 280 ms. Turning remapping off must drop
// it, not merely stop new presses.
TEST_F(MouseEngineTest, SettingsThatTurnRemappingOffCancelBoth) {
    launch();
    click(4);  // a single click waits for a possible second press
    Config off = remapping();
    off.enabled = false;
    store(off);
    peer.deliver(EngineMessage::settings());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sink.log.empty());
}

TEST_F(MouseEngineTest, WaitingClickIsPerformedWhenNothingCancelsIt) {
    launch();
    click(4);
    // Counted from the release, since click() ends there: 279 ms is too early, 280 ms is the
    // moment.
    scheduler.advance(milliseconds(279));
    EXPECT_TRUE(sink.log.empty());
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(sink.log.front(), "preset Copy 0x40000+46");
}

// Buttons 6 and 8 click each other: performed, each click would press the other again.
TEST_F(MouseEngineTest, AClickOfARemappedButtonIsRefusedWithASentence) {
    Config config = remapping();
    auto& global = config.profiles.at("*").rules;
    global["6/Single click"] = Action::click(8);
    global["8/Single click"] = Action::click(6);
    global["9/Single click"] = Action::click(2);
    store(config);
    launch();
    const std::size_t before = peer.sent.size();
    click(6);
    scheduler.advance(milliseconds(300));
    click(9);
    scheduler.advance(milliseconds(300));
    EXPECT_EQ(sink.log, std::vector<std::string>{"click 2"});
    const Messages sent = sentSince(before);
    // One error for the one refused click. It names the target, button 8, not the pressed button
    // 6.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front(), EngineMessage::error(
                                "Button 8 is remapped itself, so another button can’t click it."));
}

TEST_F(MouseEngineTest, ResetCancelsTheWaitingClickAndTheQueue) {
    Config config = remapping();
    config.profiles.at("*").rules["6/Single click"] = Action::keys(
        {Chord{0, 0x100000, "⌘A"}, Chord{1, 0x100000, "⌘S"}, Chord{2, 0x100000, "⌘D"}});
    store(config);
    launch();
    click(4);  // a single click waits for a possible second press
    click(6);
    // The press of 6 sends 4 events at once; the other two chords, 8 events, are still queued when
    // the reset comes.
    EXPECT_EQ(sink.chordEvents.size(), 4u);  // the first chord at once, the others paced
    peer.deliver(EngineMessage::reset());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(sink.chordEvents.size(), 4u);
}

// Button 6 types a sequence of three chords, paced.
Config withSequence(bool enabled = true, bool setup = true) {
    // Both switches default to true, which is the configuration each row of the table starts from.
    // Either of them false stops remapping.
    Config config = remapping();
    config.enabled = enabled;
    config.setup = setup;
    config.profiles.at("*").rules["6/Single click"] = Action::keys(
        {Chord{0, 0x100000, "⌘A"}, Chord{1, 0x100000, "⌘S"}, Chord{2, 0x100000, "⌘D"}});
    return config;
}

// What happens instead of a message in some rows.
enum class Happening { message, emergencyClick, leftClick, tapNotice, activation };

// A message or an event arriving while a single click waits for a possible second press and a
// sequence is half typed: whether both are dropped.
struct MessageEffect {
    const char* name;
    // Must be set when happening is message, since the test dereferences it; the other rows leave
    // it empty.
    std::optional<EngineMessage> message;
    // What the main program stored before sending it, when that changes.
    std::optional<Config> stored;
    // The permission is withdrawn after the launch, just before the message, so the engine finds
    // out only if the message makes it look.
    bool untrusted = false;
    // The expected outcome, for the waiting click and the sequence together: no row drops just one
    // of them.
    bool cancels = false;
    // Last and with a default, so that the rows sending a message can leave it out.
    Happening happening = Happening::message;
};

class MessageWhileBusy : public MouseEngineTest,
                         public ::testing::WithParamInterface<MessageEffect> {};

// Button 4's click waits and button 6's sequence has one of three chords sent when the row's
// message or event arrives. Pressing 6 does not itself settle or cancel the click of 4, so both
// are pending at that moment.
TEST_P(MessageWhileBusy, CancelsBothOrNeither) {
    const MessageEffect& row = GetParam();
    store(withSequence());
    launch();
    click(4);
    click(6);
    ASSERT_EQ(sink.chordEvents.size(), 4u);  // the first chord at once, the others paced
    // Stored while the engine runs, so it has no effect until the settings message below.
    if (row.stored) store(*row.stored);
    workspace.trust = !row.untrusted;
    switch (row.happening) {
        case Happening::message:
            peer.deliver(*row.message);
            break;
        case Happening::emergencyClick:
            click(0, allFour);
            break;
        case Happening::leftClick:
            click(0);
            break;
        case Happening::tapNotice:
            event(Type::tapDisabledByUserInput, 0);
            break;
        case Happening::activation:
            // The front application has to change first: the callback carries no name, so the
            // engine must ask the workspace.
            workspace.front = "org.example.app";
            workspace.activated();
            break;
    }
    // Enough for everything still pending: the click needs 280 ms after its release and the two
    // remaining chords 100 ms each.
    scheduler.advance(std::chrono::seconds(1));
    const bool clicked =
        std::count(sink.presetsPosted.begin(), sink.presetsPosted.end(), "Copy") == 1;
    EXPECT_EQ(clicked, !row.cancels);
    // All three chords of the sequence unless cancelled after the first.
    EXPECT_EQ(sink.chordEvents.size(), row.cancels ? 4u : 12u);
}

// The values are name, message, stored settings, untrusted, cancels, happening. An empty {} in the
// third place means nothing was stored, not a default Config. A message can fall on either side:
// settings cancel only when they end remapping, and a check only when the permission is gone.
// Either detect message cancels, even the one that switches off a detection that was never on.
const MessageEffect messageEffects[] = {
    {"reset", EngineMessage::reset(), {}, false, true},
    {"sleep", EngineMessage::sleep(), {}, false, true},
    {"detect_on", EngineMessage::detect(true), {}, false, true},
    {"detect_off", EngineMessage::detect(false), {}, false, true},
    {"settings_turning_remapping_off", EngineMessage::settings(), withSequence(false), false, true},
    {"settings_with_setup_incomplete", EngineMessage::settings(), withSequence(true, false), false,
     true},
    {"check_without_permission", EngineMessage::check(), {}, true, true},
    {"stop", EngineMessage::stop(), {}, false, true},
    {"settings_still_remapping", EngineMessage::settings(), withSequence(), false, false},
    {"check", EngineMessage::check(), {}, false, false},
    {"wake", EngineMessage::wake(), {}, false, false},
    {"request", EngineMessage::request(), {}, false, false},
    {"visible_on", EngineMessage::visible(true), {}, false, false},
    {"visible_off", EngineMessage::visible(false), {}, false, false},
    {"own_status", EngineMessage::status(true, true), {}, false, false},
    {"own_paused", EngineMessage::paused(), {}, false, false},
    {"emergency_click", {}, {}, false, true, Happening::emergencyClick},
    {"tap_notice", {}, {}, false, true, Happening::tapNotice},
    {"left_click", {}, {}, false, false, Happening::leftClick},
    {"application_switch", {}, {}, false, false, Happening::activation},
};

INSTANTIATE_TEST_SUITE_P(Rows, MessageWhileBusy, ::testing::ValuesIn(messageEffects),
                         [](const auto& info) { return std::string(info.param.name); });

// The emergency click turns remapping off inside the engine at once, without waiting for the main
// program to store it. Reporting goes on meanwhile, and the notice of the pause comes before the
// press that caused it.
TEST_F(MouseEngineTest, EmergencyClickPausesUntilSettingsEnableAgain) {
    launch();
    peer.deliver(EngineMessage::visible(true));
    click(4);  // waiting for a possible second press
    click(0, allFour);
    EXPECT_EQ(sentSince(1),
              (Messages{EngineMessage::button(4, true), EngineMessage::button(4, false),
                        EngineMessage::paused(), EngineMessage::button(0, true),
                        EngineMessage::button(0, false)}));
    // The engine changed its own copy; the stored settings still say enabled until the test stores
    // others.
    EXPECT_FALSE(engine->config().enabled);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sink.log.empty());  // the waiting click was dropped

    const auto before = peer.sent.size();
    EXPECT_FALSE(event(Type::otherMouseDown, 5));
    EXPECT_FALSE(event(Type::otherMouseUp, 5));
    EXPECT_TRUE(sink.log.empty());
    EXPECT_EQ(sentSince(before),
              (Messages{EngineMessage::button(5, true), EngineMessage::button(5, false)}));

    // The main program stores enabled false and announces it; later, true again.
    Config off = remapping();
    off.enabled = false;
    store(off);
    peer.deliver(EngineMessage::settings());
    EXPECT_FALSE(event(Type::otherMouseDown, 5));
    event(Type::otherMouseUp, 5);
    store(remapping());
    peer.deliver(EngineMessage::settings());
    EXPECT_TRUE(event(Type::otherMouseDown, 5));
    EXPECT_EQ(sink.desktops, std::vector{SpaceDirection::right});
    const auto paused = std::count(peer.sent.begin(), peer.sent.end(), EngineMessage::paused());
    // Settings that turn remapping off are not an emergency, so they announce no second pause.
    EXPECT_EQ(paused, 1);
}

// Button 5 is mapped, yet with all four modifiers its press passes. The release, without
// modifiers, must pass as well, or the application would be left with a held button. Nothing but
// the pause is sent, because reports are off.
TEST_F(MouseEngineTest, EmergencyOnAThumbButtonPassesAndIsNotRecognised) {
    launch();
    EXPECT_FALSE(event(Type::otherMouseDown, 5, allFour));
    EXPECT_FALSE(event(Type::otherMouseUp, 5));
    EXPECT_EQ(sentSince(1), Messages{EngineMessage::paused()});
    EXPECT_TRUE(sink.log.empty());
}

// Detection reports even though visible was never turned on, and lets mapped buttons through.
// Seven events give six messages: the dragged event is passed but not reported.
TEST_F(MouseEngineTest, DetectionPassesAndReportsEverything) {
    launch();
    click(4);
    peer.deliver(EngineMessage::detect(true));
    EXPECT_TRUE(engine->detecting());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sink.log.empty());  // the waiting click was cancelled

    const auto before = peer.sent.size();
    EXPECT_FALSE(event(Type::otherMouseDown, 5));
    EXPECT_FALSE(event(Type::otherMouseDragged, 5));
    EXPECT_FALSE(event(Type::otherMouseUp, 5));
    EXPECT_FALSE(event(Type::leftMouseDown, 0));
    EXPECT_FALSE(event(Type::leftMouseUp, 0));
    EXPECT_FALSE(event(Type::rightMouseDown, 1));
    EXPECT_FALSE(event(Type::rightMouseUp, 1));
    EXPECT_EQ(sentSince(before),
              (Messages{EngineMessage::button(5, true), EngineMessage::button(5, false),
                        EngineMessage::button(0, true), EngineMessage::button(0, false),
                        EngineMessage::button(1, true), EngineMessage::button(1, false)}));
    EXPECT_TRUE(sink.log.empty());

    peer.deliver(EngineMessage::detect(false));
    EXPECT_TRUE(event(Type::otherMouseDown, 5));
    EXPECT_EQ(sink.desktops, std::vector{SpaceDirection::right});
}

// A mapped drag is only shown while detecting: the pointer moves, and nothing is performed.
TEST_F(MouseEngineTest, DetectionReportsADragOnceAndLetsThePointerMove) {
    Config config = remapping();
    config.profiles.at("*").rules["4/Drag up"] = Action::keys({Chord{11, 0x40000, "⌃B"}});
    store(config);
    launch();
    peer.deliver(EngineMessage::detect(true));
    // While detecting, the tap follows buttons without a drag rule too, such as 7, so that a drag
    // of theirs can be shown. The left button is left out.
    EXPECT_TRUE(tap.followed.test(4));
    EXPECT_TRUE(tap.followed.test(7));
    EXPECT_FALSE(tap.followed.test(0));

    const auto before = peer.sent.size();
    EXPECT_FALSE(event(Type::otherMouseDown, 4));
    MouseEvent motion{0, 0, 0};
    motion.dx = -25;
    // Four steps of -25 add up to 100 to the left. The direction is reported once, not for each
    // step, and the answer false lets the pointer move.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(tap.deliver(Type::mouseMoved, motion), std::optional(false));
    scheduler.drain();
    EXPECT_FALSE(event(Type::otherMouseUp, 4));
    EXPECT_EQ(sentSince(before),
              (Messages{EngineMessage::button(4, true), EngineMessage::dragged(4, Trigger::dragLeft),
                        EngineMessage::button(4, false)}));
    EXPECT_TRUE(sink.log.empty());

    // Out of detection the drag is the mapped one again.
    peer.deliver(EngineMessage::detect(false));
    ButtonSet mapped;
    mapped.set(4);
    EXPECT_EQ(tap.followed, mapped);
}

// Three clicks of an unmapped button, of which only the middle one falls between visible on and
// visible off.
TEST_F(MouseEngineTest, VisibleReportsPressesAndReleases) {
    launch();
    click(8);
    EXPECT_EQ(peer.sent.size(), 1u);
    peer.deliver(EngineMessage::visible(true));
    EXPECT_TRUE(engine->visible());
    click(8);
    peer.deliver(EngineMessage::visible(false));
    click(8);
    EXPECT_EQ(sentSince(1),
              (Messages{EngineMessage::button(8, true), EngineMessage::button(8, false)}));
}

// Button 5 acts at its press, so both messages come from one event and their order must hold:
// first the press, then the switch it asks for.
TEST_F(MouseEngineTest, PressIsReportedBeforeTheActionItPerforms) {
    launch();
    peer.deliver(EngineMessage::visible(true));
    click(5);  // a lone single click: "Next desktop" at the press
    EXPECT_EQ(sentSince(1),
              (Messages{EngineMessage::button(5, true), EngineMessage::spaceRequested(124),
                        EngineMessage::button(5, false)}));
}

TEST_F(MouseEngineTest, CheckWakeAndRequestAnswerWithStatus) {
    launch();
    peer.deliver(EngineMessage::check());
    peer.deliver(EngineMessage::wake());
    peer.deliver(EngineMessage::request());
    EXPECT_EQ(workspace.prompts, 1);
    // One status from the launch and one for each of the three messages. Only one permission
    // prompt is made for all of them.
    EXPECT_EQ(peer.sent, Messages(4, EngineMessage::status(true, true)));
    EXPECT_EQ(tap.starts, 1);  // the running tap is reused
    // A running tap is enabled again for each message instead of being replaced, so a tap that was
    // disabled meanwhile comes back.
    EXPECT_EQ(tap.enables, 3);
}

// Losing the permission is noticed at the check, which stops the tap and drops the waiting click.
// When it returns, a request starts the tap again without a new launch.
TEST_F(MouseEngineTest, LosingTrustStopsTheTap) {
    launch();
    click(4);
    workspace.trust = false;
    peer.deliver(EngineMessage::check());
    EXPECT_EQ(peer.sent.back(), EngineMessage::status(false, false));
    EXPECT_FALSE(tap.running());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sink.log.empty());

    workspace.trust = true;
    peer.deliver(EngineMessage::request());
    EXPECT_EQ(peer.sent.back(), EngineMessage::status(true, true));
    EXPECT_TRUE(tap.running());
}

// Sleep forgets the held button. After waking, its release passes and is not reported, though
// visible is still on, and it completes no click, so nothing is performed later.
TEST_F(MouseEngineTest, SleepStopsTheTapAndHeldReleasesAreNeverReported) {
    launch();
    peer.deliver(EngineMessage::visible(true));
    event(Type::otherMouseDown, 4);
    peer.deliver(EngineMessage::sleep());
    EXPECT_FALSE(tap.running());
    peer.deliver(EngineMessage::wake());
    EXPECT_FALSE(event(Type::otherMouseUp, 4));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(sentSince(1),
              (Messages{EngineMessage::button(4, true), EngineMessage::status(true, true)}));
    EXPECT_TRUE(sink.log.empty());
}

// A stop message cleans up as the main program's exit does, and here the watch has to be cancelled
// too.
TEST_F(MouseEngineTest, StopEndsTheEngine) {
    launch();
    peer.deliver(EngineMessage::stop());
    EXPECT_EQ(process.terminations, 1);
    EXPECT_FALSE(tap.running());
    EXPECT_TRUE(watch.watched.at(hostPid)->cancelled);
    EXPECT_FALSE(workspace.activated);
}

// These kinds go from the engine to the main program. Arriving from the other side they get no
// answer and don't end the engine.
TEST_F(MouseEngineTest, OwnMessagesAreIgnored) {
    launch();
    for (const auto& message :
         {EngineMessage::status(true, true), EngineMessage::button(4, true),
          EngineMessage::paused(), EngineMessage::error("x"), EngineMessage::spaceRequested(123)})
        peer.deliver(message);
    EXPECT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(process.terminations, 0);
}

TEST_F(MouseEngineTest, FrontmostApplicationChoosesTheProfile) {
    launch();
    EXPECT_FALSE(event(Type::otherMouseDown, 7));
    EXPECT_FALSE(event(Type::otherMouseUp, 7));
    workspace.front = "org.example.app";
    // A press held across the switch keeps the rules it started with.
    EXPECT_TRUE(event(Type::otherMouseDown, 5));
    workspace.activated();
    EXPECT_TRUE(event(Type::otherMouseUp, 5));
    EXPECT_TRUE(event(Type::otherMouseDown, 7));
    EXPECT_TRUE(event(Type::otherMouseUp, 7));
    EXPECT_EQ(sink.presetsPosted.back(), "Undo");

    workspace.front = std::string();  // no identifier: the global profile
    workspace.activated();
    EXPECT_FALSE(event(Type::otherMouseDown, 7));
}

// The notice means that events may have been missed, so the waiting click can't be relied on and
// is dropped.
TEST_F(MouseEngineTest, TapNoticeCancelsBoth) {
    launch();
    click(4);
    event(Type::tapDisabledByTimeout, 0);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(sink.log.empty());
}

TEST_F(MouseEngineTest, SetupIncompleteReportsButNeverRemaps) {
    Config config = remapping();
    config.setup = false;
    store(config);
    launch();
    peer.deliver(EngineMessage::visible(true));
    EXPECT_FALSE(event(Type::otherMouseDown, 5));
    EXPECT_FALSE(event(Type::otherMouseUp, 5));
    EXPECT_TRUE(sink.log.empty());
    // The launch status, the press and the release: incomplete setup stops actions, not reports.
    EXPECT_EQ(peer.sent.size(), 3u);
}

TEST_F(MouseEngineTest, CallbacksDoNothingOnceTheEngineIsGone) {
    launch();
    // Copies, because the engine may clear the originals as it goes. Calling them later imitates a
    // callback already on its way.
    auto deliver = peer.received;
    auto activated = workspace.activated;
    event(Type::otherMouseDown, 4);
    (void)tap.deliver(Type::otherMouseUp, MouseEvent{4, 0, 0});
    // Drops the test's reference. That the tap stops at once shows that no callback or timer keeps
    // the engine alive; one that did would leave it listening.
    engine.reset();
    EXPECT_FALSE(tap.running());
    scheduler.advance(std::chrono::seconds(1));
    if (deliver) deliver(EngineMessage::check());
    if (activated) activated();
    EXPECT_EQ(peer.sent.size(), 1u);
    EXPECT_TRUE(sink.log.empty());
}

}  // namespace
}  // namespace vostrel
namespace vostrel {
// GoogleTest finds this by argument-dependent lookup in the message's own namespace, so it stands
// outside the unnamed one. A failed comparison then shows the encoded text, or just the message's
// name when encoding fails, instead of raw bytes.
void PrintTo(const EngineMessage& message, std::ostream* out) {
    auto text = encode(message);
    *out << (text ? text.value() : std::string(message.name()));
}
}  // namespace vostrel
