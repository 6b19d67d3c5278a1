/*
 * Feeds engine messages about buttons, drags and workspace requests to a controller and checks
 * what its detection part remembers, displays and announces. Presses arrive through the engine
 * supervisor, and the window's step and visibility decide which of them count. Workspace requests
 * are timed on a fake scheduler, so the tests move the clock by hand. The last tests build the
 * detection part with no controller around it, and therefore make by hand the calls that a
 * controller would otherwise make for it.
 */
#include <QSignalSpy>

#include "app/controller/detection.hpp"
#include "harness.hpp"

namespace vostrel::testing {
namespace {

using Strings = std::vector<std::string>;
using std::chrono::milliseconds;

// With setup unfinished, the window's step decides whether presses are reported, and reported
// buttons are collected in found().
Config walkthrough() {
    Config config;
    config.setup = false;
    return config;
}

TEST_F(ControllerTest, SwitchingDetectionSendsDetectThenReset) {
    // running() builds a new controller each round, so the false rounds assign the value detection
    // already has. The messages must go out all the same.
    for (bool on : {true, false, false}) {
        Controller& c = running();
        c.window().setShowing(true);
        c.engine().handleEngine(EngineMessage::status(true, true));
        c.engine().handleEngine(EngineMessage::button(4, true));
        // Drops what the window and the engine messages above wrote, so that the next take holds
        // the effects of setDetecting() alone.
        journal.take();
        c.detection().setDetecting(on);
        EXPECT_EQ(journal.take(),
                  (Strings{std::string("send detect(") + (on ? "true" : "false") + ")",
                           "send reset", "frontmost"}));
        // Button 4 was pressed and never released. Switching must empty the pressed list in both
        // directions.
        EXPECT_TRUE(c.detection().pressed().isEmpty());
        EXPECT_EQ(c.detection().detecting(), on);
    }
}

TEST_F(ControllerTest, TheWalkthroughCollectsTheFirstTwoExtraButtons) {
    Controller& c = running(walkthrough());
    c.window().setStep(2);
    // The second 4 is a duplicate and adds nothing, 3 fills the second place, and 5 comes too late
    // to be found. It still moves the selection and the line, so those two follow the latest
    // button while found() stays at 4 and 3, in order of arrival.
    for (int number : {4, 4, 3, 5}) {
        c.engine().handleEngine(EngineMessage::button(number, true));
        c.engine().handleEngine(EngineMessage::button(number, false));
    }
    EXPECT_EQ(c.detection().found(), (QList<int>{4, 3}));
    EXPECT_EQ(c.window().selected(), 5);
    EXPECT_EQ(c.detection().diagnostic(), "Up · Button 6 · X button 10");
}

TEST_F(ControllerTest, TheWalkthroughListensOnlyAtItsDetectionStep) {
    Controller& c = running(walkthrough());
    // Step 2 is the one that listens. At step 1 the same press leaves both the found list and the
    // line as they were.
    c.window().setStep(1);
    c.engine().handleEngine(EngineMessage::button(4, true));
    EXPECT_TRUE(c.detection().found().isEmpty());
    EXPECT_EQ(c.detection().diagnostic(), "Press a button to identify it.");
}

TEST_F(ControllerTest, DetectionReportsAndSelects) {
    struct Case {
        std::int64_t number;
        bool down;
        QString diagnostic;
        int selected;
    };
    // Button numbers count from 0 while the names count from 1, so 3 reads "Button 4". X numbers
    // the middle button 2 and the secondary 3, and keeps 4 to 7 for scrolling, so from number 3 on
    // the X button is the number plus 5: 3 gives 8 and 9 gives 14. The selection starts at 3; the
    // presses of 1 and 9 move it, while the primary press and the middle button's release do not.
    const std::vector<Case> cases{{0, true, "Down · Primary click · X button 1", 3},
                                  {1, true, "Down · Secondary click · X button 3", 1},
                                  {2, false, "Up · Middle click · X button 2", 3},
                                  {3, true, "Down · Button 4 · X button 8", 3},
                                  {3, false, "Up · Button 4 · X button 8", 3},
                                  {9, true, "Down · Button 10 · X button 14", 9}};
    for (const auto& [number, down, diagnostic, selected] : cases) {
        Controller& c = running();
        c.detection().setDetecting(true);
        c.engine().handleEngine(EngineMessage::button(number, down));
        EXPECT_EQ(c.detection().diagnostic(), diagnostic);
        // The number is printed on failure, since the loop gives no other hint of which row
        // failed.
        EXPECT_EQ(c.window().selected(), selected) << number;
        // Found is the walkthrough's; setup is complete here.
        EXPECT_TRUE(c.detection().found().isEmpty());
    }
}

// The engine's word of a drag reaches the line and the drawing through the supervisor.
TEST_F(ControllerTest, DetectionSaysWhichWayAButtonWasDragged) {
    const struct {
        std::int64_t number;
        Trigger direction;
        const char* diagnostic;
    } cases[] = {{3, Trigger::dragLeft, "Dragged left · Button 4 · X button 8"},
                 {4, Trigger::dragUp, "Dragged up · Button 5 · X button 9"},
                 {1, Trigger::dragDown, "Dragged down · Secondary click · X button 3"},
                 {9, Trigger::dragRight, "Dragged right · Button 10 · X button 14"}};
    for (const auto& row : cases) {
        Controller& c = running();
        c.detection().setDetecting(true);
        c.engine().handleEngine(EngineMessage::button(row.number, true));
        // The spy is made after the press, so the single signal counted below belongs to the drag.
        QSignalSpy drag(&c.detection(), &Detection::dragChanged);
        c.engine().handleEngine(EngineMessage::dragged(row.number, row.direction));
        EXPECT_EQ(c.detection().diagnostic(), row.diagnostic);
        EXPECT_EQ(c.detection().dragButton(), row.number);
        // The direction is kept as the trigger's raw value, while the line has its own wording,
        // such as "Dragged left".
        EXPECT_EQ(c.detection().dragDirection().toStdString(), rawValue(row.direction));
        EXPECT_EQ(drag.count(), 1);
    }
}

// On the kernel's input devices the line names the event code, as evtest and libinput do.
TEST_F(ControllerTest, DetectionNamesTheButtonAsTheEvdevBackEndKnowsIt) {
    // The event code is 272 plus the button number: 0 gives 272, 4 gives 276 and 9 gives 281. The
    // kernel's names for this run of mouse buttons end with BTN_TASK at 279, so the line for 9
    // shows the bare code.
    const struct {
        std::int64_t number;
        bool down;
        const char* diagnostic;
    } cases[] = {{0, true, "Down · Primary click · input code 272 (BTN_LEFT)"},
                 {1, false, "Up · Secondary click · input code 273 (BTN_RIGHT)"},
                 {3, true, "Down · Button 4 · input code 275 (BTN_SIDE)"},
                 {4, true, "Down · Button 5 · input code 276 (BTN_EXTRA)"},
                 {7, true, "Down · Button 8 · input code 279 (BTN_TASK)"},
                 {9, true, "Down · Button 10 · input code 281"}};
    for (const auto& c : cases) {
        Controller& controller = running();
        controller.detection().setButtonNaming(Detection::ButtonNaming::evdev);
        controller.detection().setDetecting(true);
        controller.engine().handleEngine(EngineMessage::button(c.number, c.down));
        EXPECT_EQ(controller.detection().diagnostic(), c.diagnostic) << c.number;
    }
}

// The click on Continue that opens the step ends inside it: its release is no report.
TEST_F(ControllerTest, TheIdentifyingStepStartsAfresh) {
    Controller& c = running(walkthrough());
    c.window().setStep(2);
    c.engine().handleEngine(EngineMessage::button(3, true));
    EXPECT_EQ(c.detection().diagnostic(), "Down · Button 4 · X button 8");
    c.window().setStep(1);
    // This press falls outside the identifying step. Entering step 2 afterwards must also clear
    // the line left from the earlier visit, which still spoke of button 4.
    c.engine().handleEngine(EngineMessage::button(0, true));
    c.window().setStep(2);
    EXPECT_EQ(c.detection().diagnostic(), "Press a button to identify it.");
    // The matching press was made at step 1, so this release has no press within the step to
    // complete and must not replace the prompt.
    c.engine().handleEngine(EngineMessage::button(0, false));
    EXPECT_EQ(c.detection().diagnostic(), "Press a button to identify it.");
    // A click made inside the step is reported whole.
    c.engine().handleEngine(EngineMessage::button(4, true));
    c.engine().handleEngine(EngineMessage::button(4, false));
    EXPECT_EQ(c.detection().diagnostic(), "Up · Button 5 · X button 9");
}

TEST_F(ControllerTest, TheSecondaryButtonIsNeverFound) {
    Controller& c = running(walkthrough());
    // Detection is on and setup is unfinished, which is enough for other extra buttons to be
    // found. The secondary button is selected like them but must stay out of the list.
    c.detection().setDetecting(true);
    c.engine().handleEngine(EngineMessage::button(1, true));
    EXPECT_EQ(c.window().selected(), 1);
    EXPECT_TRUE(c.detection().found().isEmpty());
}

TEST_F(ControllerTest, OutsideDetectionReportsOnlyLightTheMouse) {
    Controller& c = running();
    // Presses are held as pressed while the window is showing, so this has to come before them.
    c.window().setShowing(true);
    QSignalSpy diagnostic(&c.detection(), &Detection::diagnosticChanged);
    c.engine().handleEngine(EngineMessage::button(4, true));
    c.engine().handleEngine(EngineMessage::button(9, true));
    EXPECT_EQ(c.detection().pressed(), (QList<int>{4, 9}));
    // Seen starts with 0 to 4, so the press of 4 adds nothing and 9 is the one new entry.
    EXPECT_EQ(c.detection().seen(), (QList<int>{0, 1, 2, 3, 4, 9}));
    EXPECT_EQ(c.window().selected(), 3);
    EXPECT_EQ(diagnostic.count(), 0);
    c.engine().handleEngine(EngineMessage::button(4, false));
    EXPECT_EQ(c.detection().pressed(), QList<int>{9});
}

TEST_F(ControllerTest, APressWithTheWindowClosedIsSeenButNotPressed) {
    Controller& c = running();
    QSignalSpy pressed(&c.detection(), &Detection::pressedChanged);
    c.engine().handleEngine(EngineMessage::button(6, true));
    EXPECT_TRUE(c.detection().pressed().isEmpty());
    EXPECT_TRUE(c.detection().seen().contains(6));
    // The press was never held, so its release has nothing to remove and must not announce a
    // change.
    c.engine().handleEngine(EngineMessage::button(6, false));
    EXPECT_EQ(pressed.count(), 0);
}

TEST_F(ControllerTest, AButtonNumberNoButtonCanHaveIsIgnored) {
    Controller& c = running();
    c.detection().setDetecting(true);
    // Cut down to 32 bits, this number would become 0, the primary button. The range therefore has
    // to be checked on the 64-bit value before any narrowing.
    c.engine().handleEngine(EngineMessage::button(std::int64_t{1} << 40, true));
    EXPECT_EQ(c.detection().seen(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(c.detection().diagnostic(), "Press a button to identify it.");
}

TEST_F(ControllerTest, AFloodOfDistinctButtonNumbersKeepsSeenToRealButtons) {
    Controller& c = running();
    c.window().setShowing(true);
    QSignalSpy buttons(&c.detection(), &Detection::buttonsChanged);
    // Nothing is released and the window is showing, so both lists would grow to 100000 entries if
    // the numbers were not bounded.
    for (int number = 0; number < 100000; ++number) {
        c.engine().handleEngine(EngineMessage::button(number, true));
    }
    // Numbers 0 to 255 are the most any mouse has.
    EXPECT_EQ(c.detection().seen().size(), 256);
    // The largest number comes last, so the refused numbers after 255 left nothing behind.
    EXPECT_EQ(c.detection().seen().back(), 255);
    EXPECT_EQ(c.detection().pressed().size(), 256);
    // This leaves room for one notice per number kept, but not for the tens of thousands of
    // refused presses to announce anything.
    EXPECT_LE(buttons.count(), 256);
    // The range has a lower end too: a negative number is refused just like one above 255.
    c.engine().handleEngine(EngineMessage::button(-1, true));
    EXPECT_FALSE(c.detection().seen().contains(-1));
}

TEST_F(ControllerTest, ASpaceRequestWithoutAChangeTimesOut) {
    Controller& c = running();
    // The message carries the arrow of the request: 124 reads as the next workspace and 123 as the
    // previous one.
    deliver(EngineMessage::spaceRequested(124));
    EXPECT_EQ(c.detection().spaceDiagnostic(), "Next workspace requested…");
    EXPECT_TRUE(c.detection().pendingSpace());
    // The wait is 1500 milliseconds. Stopping one short of it and then adding the last one pins
    // the exact moment at which the request is given up.
    scheduler.advance(milliseconds(1499));
    EXPECT_EQ(c.detection().spaceDiagnostic(), "Next workspace requested…");
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(c.detection().spaceDiagnostic(),
              "Next workspace sent. No workspace change detected. Check for an adjacent workspace "
              "and the desktop's workspace shortcuts.");
    EXPECT_FALSE(c.detection().pendingSpace());
}

TEST_F(ControllerTest, ASpaceChangeConfirmsTheRequest) {
    Controller& c = running();
    deliver(EngineMessage::spaceRequested(123));
    EXPECT_EQ(c.detection().spaceDiagnostic(), "Previous workspace requested…");
    scheduler.advance(milliseconds(500));
    // The desktop's own notice, 500 milliseconds into the wait, settles the request and ends it.
    workspace.space();
    EXPECT_EQ(c.detection().spaceDiagnostic(), "The desktop reported a workspace change.");
    EXPECT_FALSE(c.detection().pendingSpace());
    QSignalSpy line(&c.detection(), &Detection::spaceDiagnosticChanged);
    // This goes well past the 1500 milliseconds of the settled request. A check still in force
    // would overwrite the confirmation with the failure text.
    scheduler.advance(milliseconds(2000));
    EXPECT_EQ(line.count(), 0);
}

TEST_F(ControllerTest, ANewerSpaceRequestReplacesTheOlder) {
    Controller& c = running();
    QSignalSpy line(&c.detection(), &Detection::spaceDiagnosticChanged);
    deliver(EngineMessage::spaceRequested(124));
    // The pending request is compared by value below: a second request must be distinguishable
    // from the first, even though both are waiting.
    const auto first = c.detection().pendingSpace();
    scheduler.advance(milliseconds(1000));
    deliver(EngineMessage::spaceRequested(123));
    EXPECT_NE(c.detection().pendingSpace(), first);
    // The clock now stands at 2400. The first request's deadline at 1500 has passed without a
    // word, because the second, made at 1000, replaced it. The second runs out at 2500, which the
    // next 100 milliseconds reach.
    scheduler.advance(milliseconds(1400));
    EXPECT_EQ(c.detection().spaceDiagnostic(), "Previous workspace requested…");
    scheduler.advance(milliseconds(100));
    EXPECT_EQ(c.detection().spaceDiagnostic(),
              "Previous workspace sent. No workspace change detected. Check for an adjacent "
              "workspace and the desktop's workspace shortcuts.");
    // requested, requested, one failure line
    EXPECT_EQ(line.count(), 3);
}

TEST_F(ControllerTest, AnyOtherArrowIsTheNextSpace) {
    Controller& c = running();
    // Neither 123 nor 124: any arrow other than the previous one falls back to the next workspace.
    deliver(EngineMessage::spaceRequested(0));
    EXPECT_EQ(c.detection().spaceDiagnostic(), "Next workspace requested…");
}

TEST_F(ControllerTest, ASpaceChangeWithNothingPendingChangesNothing) {
    Controller& c = running();
    c.detection().spaceChanged();
    EXPECT_EQ(c.detection().spaceDiagnostic(), "");
    deliver(EngineMessage::spaceRequested(124));
    // The request expires here, so a workspace change reported afterwards comes too late and the
    // failure line must stand.
    scheduler.advance(milliseconds(1500));
    const QString line = c.detection().spaceDiagnostic();
    c.detection().spaceChanged();
    EXPECT_EQ(c.detection().spaceDiagnostic(), line);
}

TEST_F(ControllerTest, NoSpaceCheckOutlivesTheController) {
    running();
    deliver(EngineMessage::spaceRequested(124));
    // The scheduler belongs to the fixture and outlives the controller, with the check still due
    // at 1500. Advancing to that moment would reach a destroyed object if the check were not
    // dropped with its owner.
    controller.reset();
    scheduler.advance(milliseconds(1500));
    // Arriving here without a crash is the whole test; there is no state left to compare.
    SUCCEED();
}

// Detection alone, over settings and a window connected to nothing else.
class DetectionAlone : public ::testing::Test, protected FakeControllerPorts {
protected:
    // Members are built in the order declared: the settings take the window, and the detection
    // takes both, so this order must stay.
    WindowState window;
    Settings settings{ports().settings, window, walkthrough()};
    Detection detection{scheduler, window, settings};
};

TEST_F(DetectionAlone, EverySwitchIsAnnouncedAndOnlyAChangeNotifies) {
    QSignalSpy set(&detection, &Detection::detectingSet);
    QSignalSpy changed(&detection, &Detection::detectingChanged);
    // The second true repeats the first. It is announced like the others, giving three, but
    // changes nothing, giving two.
    for (bool on : {true, true, false}) detection.setDetecting(on);
    ASSERT_EQ(set.count(), 3);
    // Third announcement, first argument: the signal carries the value that was assigned.
    EXPECT_FALSE(set.at(2).at(0).toBool());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(DetectionAlone, TheOfferedButtonsFollowWhatIsSeenAndWhatTheRulesName) {
    QSignalSpy buttons(&detection, &Detection::buttonsChanged);
    detection.button(8, true);
    EXPECT_EQ(detection.buttons(), (QList<int>{0, 1, 2, 3, 4, 8}));
    // Button 8 is already seen, so this press adds no notice. The two counted below are for 8 and,
    // later, for 11.
    detection.button(8, true);
    Config next = settings.config();
    next.profiles[std::string(globalProfileKey)].rules[ruleKey(11, Trigger::click)] =
        Action::native();
    settings.setConfig(next);
    // Nothing connects the settings to the detection here, so the new rule for 11 is picked up by
    // an explicit call. The second call finds the same list and stays silent.
    detection.updateButtons();
    detection.updateButtons();
    EXPECT_EQ(detection.buttons(), (QList<int>{0, 1, 2, 3, 4, 8, 11}));
    EXPECT_EQ(buttons.count(), 2);
}

TEST_F(DetectionAlone, PressesAreHeldOnlyWhileTheWindowShowsThem) {
    detection.button(5, true);
    EXPECT_TRUE(detection.pressed().isEmpty());
    window.setShowing(true);
    detection.button(5, true);
    EXPECT_EQ(detection.pressed(), QList<int>{5});
    QSignalSpy pressed(&detection, &Detection::pressedChanged);
    detection.clearPressed();
    // Clearing an already empty list must not notify, which is why one signal is expected from two
    // calls.
    detection.clearPressed();
    EXPECT_TRUE(detection.pressed().isEmpty());
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(DetectionAlone, ANewStepForgetsThePressesHeardBefore) {
    window.setStep(2);
    detection.button(6, true);
    window.setStep(1);
    window.setStep(2);
    // Called by hand, because no controller passes the window's step on. It has to forget the
    // press of 6, or the release below would be reported as the end of a press made in this step.
    detection.stepChanged();
    // The release of a press made on the step before says nothing.
    detection.button(6, false);
    EXPECT_EQ(detection.diagnostic(), "Press a button to identify it.");
}

TEST_F(DetectionAlone, ADragShowsUntilTheNextPressOrTheEndOfDetection) {
    QSignalSpy drag(&detection, &Detection::dragChanged);
    // Outside detection a drag says nothing.
    detection.dragged(4, "Drag up");
    EXPECT_EQ(detection.dragButton(), -1);
    detection.setDetecting(true);
    detection.button(4, true);
    detection.dragged(4, "Drag up");
    // The same drag repeated is not a change, so the count stays at one.
    detection.dragged(4, "Drag up");
    EXPECT_EQ(detection.dragButton(), 4);
    EXPECT_EQ(drag.count(), 1);
    // Its release leaves it on show; the next press clears it.
    detection.button(4, false);
    EXPECT_EQ(detection.dragDirection(), "Drag up");
    // A press of any button ends the drag on show, not just one of the button that was dragged; -1
    // stands for no drag.
    detection.button(5, true);
    EXPECT_EQ(detection.dragButton(), -1);
    EXPECT_TRUE(detection.dragDirection().isEmpty());
    detection.dragged(5, "Drag right");
    detection.setDetecting(false);
    EXPECT_EQ(detection.dragButton(), -1);
    // The four signals are the drag of 4, its clearing by the press of 5, the drag of 5, and its
    // clearing when detection ends.
    EXPECT_EQ(drag.count(), 4);
}

TEST_F(DetectionAlone, ADragThatCannotBeIsIgnored) {
    detection.setDetecting(true);
    detection.button(4, true);
    const QString line = detection.diagnostic();
    QSignalSpy drag(&detection, &Detection::dragChanged);
    // In turn: a trigger that is no drag, a drag in the wrong letter case, no direction at all,
    // and a number on either side of the range 0 to 255. The direction must match exactly.
    const struct {
        std::int64_t number;
        const char* direction;
    } cases[] = {{4, "Single click"}, {4, "drag up"}, {4, ""}, {-1, "Drag up"}, {256, "Drag up"}};
    for (const auto& row : cases) detection.dragged(row.number, row.direction);
    EXPECT_EQ(drag.count(), 0);
    EXPECT_EQ(detection.diagnostic(), line);
}

TEST_F(DetectionAlone, ResetForgetsTheFoundButtonsAndStopsDetecting) {
    detection.setDetecting(true);
    // Detection is on while setup is unfinished, so this press is also collected as found and
    // gives reset() something to forget.
    detection.button(5, true);
    ASSERT_EQ(detection.found(), QList<int>{5});
    QSignalSpy set(&detection, &Detection::detectingSet);
    detection.reset();
    EXPECT_TRUE(detection.found().isEmpty());
    EXPECT_FALSE(detection.detecting());
    // The reset switches detection off through the announced path, and does so once, so listeners
    // hear of it like any other switch.
    EXPECT_EQ(set.count(), 1);
}

}  // namespace
}  // namespace vostrel::testing
