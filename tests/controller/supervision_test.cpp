/*
 * Drives the supervision of the engine process from outside: its launch, watch, rechecks,
 * replacement and end. Many tests begin with `running()`, which leaves a confirmed engine and an
 * empty journal, so that later entries come from the test's own steps. Engine messages arrive
 * through `deliver()` or `handleEngine()`, process events through `processes`, and time through
 * `scheduler.advance()`. Effects are read from the journal, the getters and signal spies. Order
 * matters: a start report takes effect at `scheduler.drain()`, and `journal.take()` empties what
 * it returns. The last tests use an `EngineSupervisor` without a controller to see its signals
 * directly.
 */
#include <QSignalSpy>

#include "harness.hpp"

namespace vostrel::testing {
namespace {

using Strings = std::vector<std::string>;
using S = EngineSupervisor::AccessState;

TEST_F(ControllerTest, LaunchRunsItsSequenceInOrder) {
    Config config = ready();
    // After the launch the window selects 5, the first of these two.
    config.sides = {5, 7};
    config.dock = false;
    Controller& c = make(config);
    c.applicationDidFinishLaunching();
    // The link is opened before the launch because its name is passed to the new program. The
    // first check goes out before the start is reported, and the refresh that sends it looks at
    // the front application a second time.
    EXPECT_EQ(journal.take(), (Strings{"devices start", "frontmost", "dock accessory",
                                       "open LINK-1", "launch LINK-1", "workspace start",
                                       "power start", "send check", "frontmost"}));
    EXPECT_EQ(c.desktop().device(), "Wireless Mouse");
    EXPECT_EQ(c.window().selected(), 5);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].bundle, "/opt/Vostrel.app/Contents/Helpers/Vostrel Mouse.app");
    EXPECT_EQ(launcher.calls[0].arguments, (Strings{"--vostrel", "4242", "LINK-1"}));
    // A link exists as soon as it is opened; `monitored()` has to wait for a process number, which
    // comes with the start report.
    EXPECT_TRUE(c.engine().linked());
    EXPECT_FALSE(c.engine().monitored());

    // The report comes from elsewhere and is handled on the main thread.
    launcher.calls[0].completion({engineProcess, std::nullopt});
    EXPECT_FALSE(c.engine().monitored());
    scheduler.drain();
    EXPECT_TRUE(c.engine().monitored());
    EXPECT_TRUE(processes.watching(engineProcess));
    // Handling the report sends the window and detection states, then a check, so the engine knows
    // both before it is asked for its status.
    EXPECT_EQ(journal.take(), (Strings{"send visible(false)", "send detect(false)", "send check"}));
}

TEST_F(ControllerTest, TheStartedEngineLearnsTheCurrentWindowAndDetection) {
    Controller& c = make(ready());
    // Both states are set while there is no engine to tell. They have to be kept and sent once the
    // start is confirmed.
    c.window().setShowing(true);
    c.detection().setDetecting(true);
    c.applicationDidFinishLaunching();
    journal.take();
    complete();
    EXPECT_EQ(sent(), (Strings{"send visible(true)", "send detect(true)", "send check"}));
}

TEST_F(ControllerTest, AtMostOneEngineIsSupervised) {
    Controller& c = running();
    // A start while a link is open does nothing, and activations start nothing as long as the
    // engine is not offline: one link and one launch remain.
    c.engine().startEngine();
    c.applicationDidBecomeActive();
    c.applicationDidBecomeActive();
    EXPECT_EQ(links.opened, 1);
    EXPECT_EQ(launcher.calls.size(), 1u);
}

TEST_F(ControllerTest, TwoQuickActivationsWhileOfflineStartOneEngine) {
    Controller& c = running();
    processes.exit(engineProcess);
    ASSERT_EQ(c.engine().access(), S::offline);
    c.applicationDidBecomeActive();
    // The second activation comes before the new start has been reported. The link opened by the
    // first already counts as an engine, so the total is 2 and not 3.
    c.applicationDidBecomeActive();
    EXPECT_EQ(links.opened, 2);
    EXPECT_EQ(launcher.calls.size(), 2u);
}

TEST_F(ControllerTest, ALinkThatCannotBeMadeLeavesTheEngineOffline) {
    // Set before the launch, so the very first link fails. Without a link no program is launched,
    // and the error's text becomes the window's message.
    links.failure = Error{"Input/output error.", "status"};
    Controller& c = make(ready());
    QSignalSpy access(&c.engine(), &EngineSupervisor::accessChanged);
    c.applicationDidFinishLaunching();
    EXPECT_EQ(c.engine().access(), S::offline);
    EXPECT_EQ(access.count(), 1);
    EXPECT_EQ(c.window().message(), "Input/output error.");
    EXPECT_FALSE(c.engine().linked());
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(ControllerTest, StartFailuresReportTheirText) {
    struct Case {
        std::optional<int> process;
        std::optional<std::string> error;
        // Whether the process has already ended when its start is reported. The report then
        // carries a number, but there is nothing left to watch, and the result is the same as for
        // a report without a number.
        bool gone;
        QString message;
    };
    const std::vector<Case> cases{
        {std::nullopt, "Vostrel Mouse could not be started: No such file or directory.", false,
         "Vostrel Mouse could not be started: No such file or directory."},
        {std::nullopt, std::nullopt, false, "Vostrel Mouse stopped during startup."},
        {engineProcess, std::nullopt, true, "Vostrel Mouse stopped during startup."}};
    for (const auto& [process, error, gone, message] : cases) {
        processes.gone = gone ? std::set<int>{engineProcess} : std::set<int>{};
        // Replaces the controller of the round before. The fake links keep counting across rounds,
        // so the folder closed is LINK-1, then LINK-2, then LINK-3.
        Controller& c = make(ready());
        c.applicationDidFinishLaunching();
        // Drops the launch entries, so that the closing of the link is the one entry the failed
        // start leaves.
        journal.take();
        complete(process, error);
        EXPECT_EQ(c.window().message(), message);
        EXPECT_EQ(c.engine().access(), S::offline);
        EXPECT_FALSE(c.engine().linked());
        EXPECT_FALSE(c.engine().monitored());
        EXPECT_EQ(journal.take(),
                  Strings{"close /run/user/test/LINK-" + std::to_string(links.opened)});
    }
}

TEST_F(ControllerTest, AnEngineThatExitsGoesOfflineAndChecksAgainInANewFolder) {
    Controller& c = running();
    processes.exit(engineProcess);
    // The exit closes the link at once, without a call from the test; the offline state and the
    // message come with it.
    EXPECT_EQ(journal.take(), Strings{"close /run/user/test/LINK-1"});
    EXPECT_EQ(c.window().message(), "Vostrel Mouse stopped. Click Check Again to restart it.");
    EXPECT_EQ(c.engine().access(), S::offline);
    EXPECT_FALSE(c.engine().linked());
    EXPECT_FALSE(c.engine().monitored());

    // Nothing restarts it by itself.
    scheduler.advance(std::chrono::minutes(5));
    EXPECT_EQ(links.opened, 1);

    c.engine().checkAgain();
    // The link's name is the last launch argument, so a restart in a new folder shows here.
    EXPECT_EQ(launcher.calls.back().arguments.back(), "LINK-2");
    EXPECT_EQ(c.engine().linkFolder(), "/run/user/test/LINK-2");
    complete(engineProcess + 1);
    EXPECT_TRUE(processes.watching(engineProcess + 1));
}

TEST_F(ControllerTest, AStartReportForAClosedLinkIsIgnored) {
    Controller& c = make(ready());
    c.applicationDidFinishLaunching();
    // Copied now because `complete()` uses the latest launch, which will be the second one.
    auto first = launcher.calls[0].completion;
    c.engine().stopEngine();
    // From here LINK-1 is closed and LINK-2 is open, with both start reports still to come.
    c.engine().startEngine();
    journal.take();
    // The report belongs to the closed link: it must not mark the new engine as monitored or send
    // it anything.
    first({engineProcess, std::nullopt});
    scheduler.drain();
    EXPECT_FALSE(c.engine().monitored());
    EXPECT_EQ(journal.take(), Strings{});
    complete(engineProcess + 1);
    EXPECT_TRUE(c.engine().monitored());
    // The first engine is only waited for, so that it does not linger once it ends.
    EXPECT_TRUE(processes.watching(engineProcess));
    processes.exit(engineProcess);
    EXPECT_FALSE(processes.watching(engineProcess));
    // The old engine's end leaves the new one alone: the state stays denied, not offline, and no
    // message appears.
    EXPECT_EQ(c.engine().access(), S::denied);
    EXPECT_EQ(c.window().message(), "");
    EXPECT_TRUE(c.engine().linked());
}

TEST_F(ControllerTest, AStartReportAfterTheControllerIsGoneDoesNothing) {
    make(ready()).applicationDidFinishLaunching();
    // The copy outlives the controller, as a late report from the platform can. Calling it must
    // neither reach the destroyed object nor place a watch on the process.
    auto completion = launcher.calls[0].completion;
    controller.reset();
    completion({engineProcess, std::nullopt});
    scheduler.drain();
    EXPECT_FALSE(processes.watching(engineProcess));
}

TEST_F(ControllerTest, StopEngineClosesTheLinkAndTheWatch) {
    Controller& c = running();
    c.engine().stopEngine();
    EXPECT_EQ(journal.take(), Strings{"close /run/user/test/LINK-1"});
    EXPECT_FALSE(processes.watching(engineProcess));
    // With no link left a second stop has nothing to close, so callers may repeat it.
    c.engine().stopEngine();
    EXPECT_EQ(journal.take(), Strings{});
}

// The two flags of a status message and what must follow from them. Without `trusted` the state is
// denied whatever `listening` says; `trusted` alone gives unavailable; both together give active,
// the one state that keeps held buttons.
struct StatusCase {
    bool trusted;
    bool listening;
    S state;
    bool keepsPressed;
};

// Adds `GetParam()` to the controller fixture, so `running()` and `deliver()` work in the
// parameterized test too.
class StatusTest : public ControllerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, MapsToItsAccessState) {
    Controller& c = running();
    c.window().setShowing(true);
    // A button is held before the status arrives, so that its loss or survival can be seen.
    c.engine().handleEngine(EngineMessage::button(3, true));
    ASSERT_EQ(c.detection().pressed(), QList<int>{3});
    deliver(EngineMessage::status(GetParam().trusted, GetParam().listening));
    EXPECT_EQ(c.engine().access(), GetParam().state);
    EXPECT_EQ(c.engine().ready(), GetParam().state == S::active);
    EXPECT_EQ(c.detection().pressed().isEmpty(), !GetParam().keepsPressed);
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusTest,
                         ::testing::Values(StatusCase{false, false, S::denied, false},
                                           StatusCase{false, true, S::denied, false},
                                           StatusCase{true, false, S::unavailable, false},
                                           StatusCase{true, true, S::active, true}));

TEST_F(ControllerTest, ARepeatedStatusIsNotAnnouncedAgain) {
    Controller& c = running();
    QSignalSpy access(&c.engine(), &EngineSupervisor::accessChanged);
    deliver(EngineMessage::status(false, false));  // denied, as it starts
    EXPECT_EQ(access.count(), 0);
    deliver(EngineMessage::status(true, true));
    deliver(EngineMessage::status(true, true));
    // Denied to active is one change and the repeat adds none; active to unavailable below makes
    // it two.
    EXPECT_EQ(access.count(), 1);
    deliver(EngineMessage::status(true, false));
    EXPECT_EQ(access.count(), 2);
}

TEST_F(ControllerTest, AnEngineErrorBecomesTheMessage) {
    Controller& c = running();
    deliver(EngineMessage::error("Too many shortcuts queued."));
    EXPECT_EQ(c.window().message(), "Too many shortcuts queued.");
}

TEST_F(ControllerTest, PausedTurnsRemappingOffEvenWhenAlreadyOff) {
    Controller& c = running();
    deliver(EngineMessage::paused());
    EXPECT_FALSE(c.settings().config().enabled);
    // The reset reaches the engine before the configuration is saved, and the new settings follow
    // the save.
    EXPECT_EQ(journal.take(),
              (Strings{"send reset", "save settings", "flush", "send settings", "frontmost"}));
    // Remapping is already off, but the whole sequence must run again, including the reset and the
    // save.
    deliver(EngineMessage::paused());
    EXPECT_EQ(journal.take(),
              (Strings{"send reset", "save settings", "flush", "send settings", "frontmost"}));
}

TEST_F(ControllerTest, MessagesForTheEngineAreIgnored) {
    Controller& c = running();
    c.window().setShowing(true);
    // A held button gives the loop something to lose: a reset or `visible(false)` that was wrongly
    // obeyed would clear it.
    c.engine().handleEngine(EngineMessage::button(3, true));
    journal.take();
    QSignalSpy pressed(&c.detection(), &Detection::pressedChanged);
    const Config before = c.settings().config();
    // These are the messages that go to the engine. Coming from it, they must change neither the
    // configuration, the held buttons nor the state, and must cause no reply.
    for (const auto& message :
         {EngineMessage::settings(), EngineMessage::detect(true), EngineMessage::visible(false),
          EngineMessage::check(), EngineMessage::request(), EngineMessage::reset(),
          EngineMessage::sleep(), EngineMessage::wake(), EngineMessage::stop()}) {
        deliver(message);
    }
    EXPECT_EQ(journal.take(), Strings{});
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(c.settings().config(), before);
    EXPECT_EQ(c.engine().access(), S::denied);
}

TEST_F(ControllerTest, MessagesAfterTheControllerIsGoneAreDropped) {
    running();
    // Copies the callback given to the link, so that a message can still be delivered once the
    // controller is gone. Handling `paused` would save the settings, so no save means it was
    // dropped.
    auto received = links.received;
    controller.reset();
    received(EngineMessage::paused());
    EXPECT_EQ(journal.only("save"), Strings{});
}

TEST_F(ControllerTest, CheckAgainRechecksOnceASecondAtMostThirtyTimes) {
    Controller& c = running();
    c.window().setShowing(true);
    journal.take();
    c.engine().checkAgain();
    // The first check goes out at once; the repeats counted below come on top of it.
    EXPECT_EQ(sent(), Strings{"send check"});
    journal.take();
    EXPECT_TRUE(c.engine().retrying());

    scheduler.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(sent(), Strings{});
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(sent(), Strings{"send check"});
    scheduler.advance(std::chrono::seconds(29));
    // The journal was emptied after the immediate check, and `sent()` does not empty it. One
    // repeat at 1 second and 29 more by second 30 make 30, after which `retrying()` turns false.
    EXPECT_EQ(sent().size(), 30u);
    EXPECT_FALSE(c.engine().retrying());
    scheduler.advance(std::chrono::seconds(10));
    EXPECT_EQ(sent().size(), 30u);
}

TEST_F(ControllerTest, TheRecheckEndsWhenTheEngineIsActive) {
    Controller& c = running();
    c.window().setShowing(true);
    c.engine().checkAgain();
    journal.take();
    scheduler.advance(std::chrono::seconds(3));
    EXPECT_EQ(sent().size(), 3u);
    // Three repeats have gone out. The active status ends the series, so the next 30 seconds add
    // none.
    deliver(EngineMessage::status(true, true));
    scheduler.advance(std::chrono::seconds(30));
    EXPECT_EQ(sent().size(), 3u);
    EXPECT_FALSE(c.engine().retrying());
}

TEST_F(ControllerTest, TheRecheckEndsWhenTheWindowCloses) {
    Controller& c = running();
    c.window().setShowing(true);
    c.engine().checkAgain();
    scheduler.advance(std::chrono::seconds(2));
    journal.take();
    c.window().setShowing(false);
    scheduler.advance(std::chrono::seconds(30));
    // Closing the window sends its own message; after that the clock must bring no further check.
    EXPECT_EQ(sent(), Strings{"send visible(false)"});
    EXPECT_FALSE(c.engine().retrying());
}

TEST_F(ControllerTest, CheckingAgainRestartsTheCount) {
    Controller& c = running();
    c.window().setShowing(true);
    c.engine().checkAgain();
    scheduler.advance(std::chrono::seconds(20));
    // Twenty of the thirty repeats are used up by now. The call starts a new series of 30 in place
    // of the old one, so 40 seconds give 30 checks: not the 10 left over, nor two series side by
    // side.
    c.engine().checkAgain();
    journal.take();
    scheduler.advance(std::chrono::seconds(40));
    EXPECT_EQ(sent().size(), 30u);
}

TEST_F(ControllerTest, NoRecheckWhileActive) {
    Controller& c = running();
    c.window().setShowing(true);
    deliver(EngineMessage::status(true, true));
    // The engine is already active, so there is nothing to wait for and no series starts.
    c.engine().checkAgain();
    EXPECT_FALSE(c.engine().retrying());
    // The look at the engine's process runs on, but no check is sent again.
    journal.take();
    scheduler.advance(std::chrono::seconds(30));
    EXPECT_EQ(sent(), Strings{});
}

TEST_F(ControllerTest, TheRecheckRereadsTheLoginItem) {
    Controller& c = running();
    c.window().setShowing(true);
    c.engine().checkAgain();
    // Changed after `checkAgain()` has returned, so the new value can be seen only if the repeat
    // one second later reads the login item again.
    loginItem.current = LoginItem::Status::enabled;
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(c.settings().launch());
}

TEST_F(ControllerTest, NoRecheckOutlivesTheController) {
    Controller& c = running();
    c.window().setShowing(true);
    c.engine().checkAgain();
    controller.reset();
    // Emptied after the controller is destroyed, so its own closing entries are gone and whatever
    // is left would come from a surviving timer.
    journal.take();
    scheduler.advance(std::chrono::seconds(30));
    EXPECT_EQ(journal.take(), Strings{});
}

TEST_F(ControllerTest, PermissionOpensTheSettingsOnlyWhileDenied) {
    Controller& c = running();
    c.engine().permission();
    // The engine starts out as denied, so the request and the check are followed by the system's
    // settings. In the unavailable state below, the first three entries remain and the settings
    // stay closed.
    EXPECT_EQ(journal.take(),
              (Strings{"send request", "send check", "frontmost", "accessibility settings"}));
    deliver(EngineMessage::status(true, false));
    c.engine().permission();
    EXPECT_EQ(journal.take(), (Strings{"send request", "send check", "frontmost"}));
}

TEST_F(ControllerTest, WhatKeepsTheEngineFromItsAccessIsAskedAfresh) {
    Controller& c = running();
    EXPECT_EQ(c.engine().accessProblem(), QString());
    // No message or signal passes between the calls: the getter must ask the port each time and
    // not keep an earlier answer.
    accessibility.missing = "The uinput module is not loaded.";
    EXPECT_EQ(c.engine().accessProblem(), QStringLiteral("The uinput module is not loaded."));
    accessibility.missing.reset();
    EXPECT_EQ(c.engine().accessProblem(), QString());
}

TEST_F(ControllerTest, RefreshSleepAndWakeSendTheirMessages) {
    Controller& c = running();
    c.window().setShowing(true);
    // The active status comes before the button, because a status without access would drop held
    // buttons.
    c.engine().handleEngine(EngineMessage::status(true, true));
    c.engine().handleEngine(EngineMessage::button(4, true));
    journal.take();

    workspace.activation();
    EXPECT_EQ(journal.take(), (Strings{"send check", "frontmost"}));
    power.sleeping();
    // The engine hears of the sleep before the reset, and the held button is dropped along with
    // it.
    EXPECT_EQ(journal.take(), (Strings{"send sleep", "send reset"}));
    EXPECT_TRUE(c.detection().pressed().isEmpty());
    // Changed while asleep, so the value of `launch()` below shows that waking reads the login
    // item as well as checking the engine.
    loginItem.current = LoginItem::Status::enabled;
    power.woke();
    EXPECT_EQ(journal.take(), (Strings{"send wake", "send check", "frontmost"}));
    EXPECT_TRUE(c.settings().launch());
}

TEST_F(ControllerTest, AChangeOfMiceDropsHeldButtonsAndChecks) {
    Controller& c = running();
    c.window().setShowing(true);
    c.engine().handleEngine(EngineMessage::status(true, true));
    c.engine().handleEngine(EngineMessage::button(4, true));
    journal.take();
    devices.line = "No HID mouse detected";
    // Makes the fake report its new line. The reset goes out before the check, and the button held
    // on the former set of mice is forgotten.
    devices.read();
    EXPECT_EQ(c.desktop().device(), "No HID mouse detected");
    EXPECT_EQ(journal.take(), (Strings{"send reset", "send check", "frontmost"}));
    EXPECT_TRUE(c.detection().pressed().isEmpty());
}

TEST_F(ControllerTest, QuittingStopsEverythingOnce) {
    Controller& c = running();
    c.applicationWillTerminate();
    // The devices stop first and the link closes next, before the workspace and the power events
    // are stopped.
    EXPECT_EQ(journal.take(), (Strings{"devices stop", "close /run/user/test/LINK-1",
                                       "workspace stop", "power stop"}));
    EXPECT_FALSE(c.engine().linked());
    c.applicationWillTerminate();
    EXPECT_EQ(journal.take(), Strings{});
}

// ---- an engine that can answer nothing

TEST_F(ControllerTest, AStoppedEngineIsKilledAndReplacedLikeCheckAgain) {
    Controller& c = running();
    deliver(EngineMessage::status(true, true));
    journal.take();
    processes.stopped = {engineProcess};
    // The process is looked at every 500 ms. The look at 500 lets it run and the one at 1000 kills
    // it, so at 999 it has been resumed but not killed.
    scheduler.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(processes.killed.empty());
    EXPECT_EQ(c.engine().access(), S::active);
    // Let run at the first look, in vain: a tracer holds it.
    EXPECT_EQ(processes.resumed, std::vector<int>{engineProcess});
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(processes.killed, std::vector<int>{engineProcess});
    // The old link is closed before LINK-2 is opened, so there is one link at a time.
    EXPECT_EQ(journal.take(), (Strings{"close /run/user/test/LINK-1", "open LINK-2",
                                       "launch LINK-2", "send check", "frontmost"}));
    // Although a replacement has been launched, the state stays offline and the message stays up
    // until the new engine sends its first status.
    EXPECT_EQ(c.engine().access(), S::offline);
    EXPECT_EQ(c.window().message(), "Vostrel Mouse stopped. Click Check Again to restart it.");

    // The killed engine is only reaped; its end says nothing about the new one.
    complete(engineProcess + 1);
    processes.exit(engineProcess);
    EXPECT_TRUE(c.engine().monitored());
    deliver(EngineMessage::status(true, true));
    EXPECT_EQ(c.engine().access(), S::active);
    EXPECT_EQ(c.window().message(), "");
}

// Let run, a stopped engine answers what its grab holds; only one still stopped at the next
// look is killed.
TEST_F(ControllerTest, AStoppedEngineIsLetRunFirst) {
    Controller& c = running();
    deliver(EngineMessage::status(true, true));
    processes.stopped = {engineProcess};
    scheduler.advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(processes.resumed.empty());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(processes.resumed, std::vector<int>{engineProcess});
    // It runs again.
    processes.stopped.clear();
    // Ten more looks find the process running: it is neither resumed a second time nor killed.
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_EQ(processes.resumed, std::vector<int>{engineProcess});
    EXPECT_TRUE(processes.killed.empty());
    EXPECT_TRUE(c.engine().monitored());
    EXPECT_EQ(c.engine().access(), S::active);
    EXPECT_EQ(links.opened, 1);
}

TEST_F(ControllerTest, OnlyAStopSeenTwiceInARowCounts) {
    Controller& c = running();
    for (int look = 0; look < 10; ++look) {
        // Each round advances by one look. The even ones find the process stopped and the odd ones
        // find it running: five stops in all, but no two in a row, so the count must start over
        // after a good look.
        processes.stopped = look % 2 ? std::set<int>{} : std::set<int>{engineProcess};
        scheduler.advance(std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(processes.killed.empty());
    EXPECT_TRUE(c.engine().monitored());
}

TEST_F(ControllerTest, ABusyEngineIsGivenNinetySecondsToAnswer) {
    Controller& c = running();
    c.engine().refresh();
    // A slow open holds the engine: later checks do not move the deadline.
    scheduler.advance(std::chrono::seconds(60));
    // The 90 seconds run from the first unanswered check, not from this one. 60 and 29 seconds
    // make 89, so the status below arrives just in time.
    c.engine().refresh();
    scheduler.advance(std::chrono::seconds(29));
    deliver(EngineMessage::status(true, true));
    // With the check answered no deadline is pending, so even ten silent minutes lead to no kill.
    scheduler.advance(std::chrono::minutes(10));
    EXPECT_TRUE(processes.killed.empty());

    for (const auto& ask : {EngineMessage::check(), EngineMessage::wake()}) {
        // The message serves just to choose the call: `wake()` for the wake message, `refresh()`
        // otherwise. Both start the deadline, and each round answers one millisecond before it.
        ask.as<EngineMessage::Wake>() ? c.engine().wake() : c.engine().refresh();
        scheduler.advance(std::chrono::seconds(90) - std::chrono::milliseconds(1));
        EXPECT_TRUE(processes.killed.empty());
        deliver(EngineMessage::status(true, true));
    }
    // A request for permission also starts the deadline. This one stays unanswered for the full 90
    // seconds, so the engine is killed and a second link opened.
    c.engine().permission();
    scheduler.advance(std::chrono::seconds(90));
    EXPECT_EQ(processes.killed, std::vector<int>{engineProcess});
    EXPECT_EQ(links.opened, 2);
}

TEST_F(ControllerTest, AnEngineThatKeepsHangingIsReplacedThreeTimesInTenMinutes) {
    Controller& c = running();
    // One hang from start to end: a second covers the look that resumes the process and the look
    // that kills it, then the killed process is reported as ended.
    auto hang = [&](int process) {
        processes.stopped = {process};
        scheduler.advance(std::chrono::seconds(1));
        processes.exit(process);
    };
    for (int round = 0; round < 3; ++round) {
        hang(engineProcess + round);
        // Confirms the replacement, since its process number is known only from the report and the
        // next hang needs it to be watched.
        complete(engineProcess + round + 1);
    }
    // One link from the launch and three from the replacements.
    EXPECT_EQ(links.opened, 4);
    // The fourth hang falls within ten minutes of the three restarts, so the engine is killed but
    // not replaced, and the link count stays at 4.
    hang(engineProcess + 3);
    EXPECT_EQ(links.opened, 4);
    EXPECT_FALSE(c.engine().linked());
    EXPECT_EQ(c.engine().access(), S::offline);
    EXPECT_EQ(c.window().message(), "Vostrel Mouse stopped. Click Check Again to restart it.");

    // Check Again always starts one; the bound is on restarts nobody asked for.
    scheduler.advance(std::chrono::minutes(10));
    c.engine().checkAgain();
    complete(engineProcess + 4);
    hang(engineProcess + 4);
    // Check Again opened the fifth link. The three earlier restarts are now more than ten minutes
    // old, so this hang is answered with a sixth.
    EXPECT_EQ(links.opened, 6);
}

TEST_F(ControllerTest, QuittingKillsOnlyAStoppedEngine) {
    for (bool stopped : {false, true}) {
        // The fake collects kills over both rounds, so the list is emptied for each.
        processes.killed.clear();
        Controller& c = running();
        processes.stopped = stopped ? std::set<int>{engineProcess} : std::set<int>{};
        c.applicationWillTerminate();
        EXPECT_EQ(processes.killed, stopped ? std::vector<int>{engineProcess} : std::vector<int>{});
        EXPECT_FALSE(c.engine().linked());
    }
}

TEST_F(ControllerTest, NoLookAtTheEngineOutlivesItsLink) {
    Controller& c = running();
    // Leaves a check unanswered, so both the regular look and the 90-second deadline are pending
    // when the link closes. Five minutes would be enough for either to act.
    c.engine().refresh();
    c.engine().stopEngine();
    processes.stopped = {engineProcess};
    scheduler.advance(std::chrono::minutes(5));
    EXPECT_TRUE(processes.killed.empty());
    EXPECT_EQ(links.opened, 1);
}

// ---- the alert of the offline state

TEST_F(ControllerTest, TheStoppedAlertGoesWhenTheEngineRunsAgain) {
    Controller& c = running();
    processes.exit(engineProcess);
    ASSERT_EQ(c.window().message(), "Vostrel Mouse stopped. Click Check Again to restart it.");
    c.engine().checkAgain();
    complete(engineProcess + 1);
    // A confirmed start is not enough to take the alert away; it waits for the engine's first
    // status.
    EXPECT_EQ(c.window().message(), "Vostrel Mouse stopped. Click Check Again to restart it.");
    QSignalSpy message(&c.window(), &WindowState::messageChanged);
    // Even a status without access withdraws the alert, because it shows that the engine is
    // answering again.
    deliver(EngineMessage::status(false, false));
    EXPECT_EQ(c.engine().access(), S::denied);
    EXPECT_EQ(c.window().message(), "");
    EXPECT_EQ(message.count(), 1);
}

TEST_F(ControllerTest, OnlyTheOfflineAlertGoesWithTheState) {
    links.failure = Error{"Input/output error.", "status"};
    Controller& c = make(ready());
    c.applicationDidFinishLaunching();
    ASSERT_EQ(c.window().message(), "Input/output error.");
    links.failure.reset();

    // Another message since: it stays.
    c.window().setMessage("Couldn’t open Notes. Check the destination.");
    c.engine().checkAgain();
    complete();
    deliver(EngineMessage::status(true, true));
    EXPECT_EQ(c.window().message(), "Couldn’t open Notes. Check the destination.");

    // The same text shown again later is no longer the state's.
    processes.exit(engineProcess);
    c.window().setMessage("");
    c.engine().checkAgain();
    complete(engineProcess + 1);
    c.window().setMessage("Vostrel Mouse stopped. Click Check Again to restart it.");
    deliver(EngineMessage::status(true, true));
    // The withdrawal goes by the text: a message equal to the withdrawn alert is cleared even
    // though it was set anew in between.
    EXPECT_EQ(c.window().message(), "");
}

TEST_F(ControllerTest, RevealShowsTheEngineBundle) {
    // The application has not been launched here: showing the bundle needs neither a link nor a
    // running engine.
    make().engine().revealEngine();
    EXPECT_EQ(journal.take(),
              Strings{"reveal /opt/Vostrel.app/Contents/Helpers/Vostrel Mouse.app"});
}

TEST_F(ControllerTest, ClosingTheLastWindowNeverQuits) {
    EXPECT_FALSE(Controller::applicationShouldTerminateAfterLastWindowClosed());
}

// The supervisor alone, connected to nothing: what the engine says becomes its signals.
class SupervisorAlone : public ::testing::Test, protected FakeControllerPorts {
protected:
    EngineSupervisor engine{ports().engine};
};

TEST_F(SupervisorAlone, EachReportOfTheEngineBecomesItsSignal) {
    QSignalSpy buttons(&engine, &EngineSupervisor::buttonReported);
    QSignalSpy spaces(&engine, &EngineSupervisor::spaceRequested);
    QSignalSpy alerts(&engine, &EngineSupervisor::alert);
    QSignalSpy paused(&engine, &EngineSupervisor::paused);
    QSignalSpy drags(&engine, &EngineSupervisor::buttonDragged);
    engine.handleEngine(EngineMessage::button(9, true));
    engine.handleEngine(EngineMessage::dragged(9, Trigger::dragLeft));
    engine.handleEngine(EngineMessage::spaceRequested(123));
    engine.handleEngine(EngineMessage::error("The chord could not be typed."));
    engine.handleEngine(EngineMessage::paused());
    ASSERT_EQ(buttons.count(), 1);
    // The first index picks the emission and the second its argument: button 9, then whether it is
    // pressed.
    EXPECT_EQ(buttons.at(0).at(0).value<std::int64_t>(), 9);
    EXPECT_TRUE(buttons.at(0).at(1).toBool());
    ASSERT_EQ(spaces.count(), 1);
    EXPECT_EQ(spaces.at(0).at(0).toInt(), 123);
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.at(0).at(0).toString(), "The chord could not be typed.");
    EXPECT_EQ(paused.count(), 1);
    ASSERT_EQ(drags.count(), 1);
    EXPECT_EQ(drags.at(0).at(0).value<std::int64_t>(), 9);
    // The trigger is compared by its text, "Drag left" for `dragLeft`.
    EXPECT_EQ(drags.at(0).at(1).toString(), "Drag left");
}

TEST_F(SupervisorAlone, AStatusWithoutAccessLosesThePressesAndOnlyAChangeNotifies) {
    QSignalSpy lost(&engine, &EngineSupervisor::pressesLost);
    QSignalSpy access(&engine, &EngineSupervisor::accessChanged);
    engine.handleEngine(EngineMessage::status(true, true));
    engine.handleEngine(EngineMessage::status(true, true));
    EXPECT_EQ(lost.count(), 0);
    engine.handleEngine(EngineMessage::status(true, false));
    engine.handleEngine(EngineMessage::status(false, false));
    // Unavailable and denied each report the presses as lost. The state changes three times, from
    // the initial denied to active, unavailable and denied again, while the repeated active status
    // counts for neither signal.
    EXPECT_EQ(lost.count(), 2);
    EXPECT_EQ(access.count(), 3);
}

TEST_F(SupervisorAlone, TheOfflineAlertIsWithdrawnWhenTheEngineIsBack) {
    engine.startEngine();
    QSignalSpy alerts(&engine, &EngineSupervisor::alert);
    QSignalSpy withdrawn(&engine, &EngineSupervisor::alertWithdrawn);
    engine.engineFailed("Vostrel Mouse stopped.");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(engine.access(), S::offline);
    engine.handleEngine(EngineMessage::status(true, true));
    ASSERT_EQ(withdrawn.count(), 1);
    // The withdrawal carries the text of the alert, so a listener can tell which message to
    // remove.
    EXPECT_EQ(withdrawn.at(0).at(0).toString(), "Vostrel Mouse stopped.");
    // Once withdrawn it is not withdrawn again.
    engine.handleEngine(EngineMessage::status(false, false));
    EXPECT_EQ(withdrawn.count(), 1);
    engine.shutDown();
}

TEST_F(SupervisorAlone, ANewEngineIsToldWhatTheWindowAndDetectionLastSaid) {
    // Set before any start: the supervisor itself has to remember both values, with no window or
    // detection connected to repeat them.
    engine.setVisible(true);
    engine.setDetect(true);
    engine.startEngine();
    // Removes the entries of the start itself, including its first check, so the three messages
    // below come from the report.
    journal.take();
    launcher.calls.back().completion({engineProcess, std::nullopt});
    scheduler.drain();
    EXPECT_EQ(journal.only("send "),
              (Strings{"send visible(true)", "send detect(true)", "send check"}));
    engine.shutDown();
}

}  // namespace
}  // namespace vostrel::testing
