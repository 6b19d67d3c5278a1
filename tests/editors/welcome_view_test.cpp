/*
 * Drives the Welcome view through its steps 0 to 3 on a controller with fakes, and checks both
 * what the view shows and what the controller ends up holding. A test acts either from the view's
 * side, by pressing items found by objectName or sending keys, or from behind it, by setting
 * controller state or delivering engine messages. Presses and keys settle the event loop
 * themselves; after a change from behind, the test must settle before it reads the view, or it may
 * see the old state.
 */
#include <gtest/gtest.h>

#include <functional>

#include "view_host.hpp"

namespace vostrel::testing {
namespace {

class WelcomeView : public ::testing::Test {
protected:
    // The launch and the rig's completion come before the view is built, so each test starts from
    // a view on a launched controller, at step 0 with setup unfinished.
    void SetUp() override {
        Config config;  // setup not complete
        Controller& c = rig.make(config);
        c.applicationDidFinishLaunching();
        rig.complete();
        c.window().setShowing(true);
        host = std::make_unique<ViewHost>(c);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a host
        // without a view.
        ASSERT_TRUE(host->load(QStringLiteral("Welcome"), {}, {800, 440}))
            << host->errors.toStdString();
    }

    Controller& controller() { return *rig.controller; }
    // The default argument is evaluated where the helper is called, so a missing item is reported
    // at the test's own line. text and press pass their location on for the same reason.
    QQuickItem* find(const char* name, std::source_location at = std::source_location::current()) {
        return host->find(QString::fromLatin1(name), at);
    }
    QQuickItem* lookup(const char* name) { return host->lookup(QString::fromLatin1(name)); }
    // False both for an item that doesn't exist and for one that is hidden, also through a hidden
    // parent. Use lookup where the item must not exist at all.
    bool shown(const char* name) {
        QQuickItem* item = lookup(name);
        return item && item->isVisible();
    }
    QString text(const char* name, std::source_location at = std::source_location::current()) {
        return find(name, at)->property("text").toString();
    }
    // Emits the button's clicked signal after checking that it is enabled. Those checks return
    // from ViewHost::press only, so after a failed press the test goes on with its next line.
    void press(const char* name, std::source_location at = std::source_location::current()) {
        ViewHost::press(find(name, at));
    }

    // Must stay declared before host: members are destroyed in reverse order, and the host's
    // bridge works on the controller that the rig holds.
    ControllerRig rig;
    std::unique_ptr<ViewHost> host;
};

TEST_F(WelcomeView, StepTitlesAndBack) {
    EXPECT_EQ(text("stepTitle"), QStringLiteral("Welcome to Vostrel"));
    EXPECT_FALSE(shown("back"));
    press("getStarted");
    EXPECT_EQ(controller().window().step(), 1);
    EXPECT_EQ(text("stepTitle"), QStringLiteral("Check Input Access"));
    EXPECT_TRUE(shown("back"));
    press("back");
    EXPECT_EQ(controller().window().step(), 0);
    // Jumps past the access step, whose Continue would be disabled without access.
    controller().window().setStep(2);
    ViewHost::settle();
    EXPECT_EQ(text("stepTitle"), QStringLiteral("Find the thumb buttons"));
    controller().window().setStep(3);
    ViewHost::settle();
    EXPECT_EQ(text("stepTitle"), QStringLiteral("Choose your shortcuts"));
    EXPECT_TRUE(shown("step3"));
    EXPECT_FALSE(shown("step2"));
}

TEST_F(WelcomeView, PermissionStepContinuesOnlyWhenReady) {
    controller().window().setStep(1);
    ViewHost::settle();
    // Kept across the status message below, which shows that the same button becomes enabled
    // without the step being built again.
    QQuickItem* next = find("continuePermission");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(find("accessSymbol")->property("name").toString(), QStringLiteral("lock"));
    // On X11 there is nothing to grant, so nothing to open or to drag.
    EXPECT_FALSE(lookup("openSettings"));
    EXPECT_FALSE(lookup("showInFinder"));
    EXPECT_TRUE(shown("checkAgain"));

    // The permission arrives while the step is shown.
    rig.deliver(EngineMessage::status(true, true));
    ViewHost::settle();
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(text("accessStatus"), QStringLiteral("Input access enabled"));
    EXPECT_EQ(find("accessSymbol")->property("name").toString(),
              QStringLiteral("checkmark.circle.fill"));
    press("continuePermission");
    EXPECT_EQ(controller().window().step(), 2);
}

TEST_F(WelcomeView, FindingCollectsRearThenFront) {
    rig.deliver(EngineMessage::status(true, true));
    controller().window().setStep(2);
    ViewHost::settle();
    EXPECT_EQ(text("rear"), QStringLiteral("Waiting…"));
    EXPECT_EQ(text("front"), QStringLiteral("Waiting…"));
    EXPECT_FALSE(find("continueFinding")->isEnabled());

    // Button numbers count from 0 here while the texts count from 1: 0 is shown as X button 1, and
    // 4 as Button 5. The primary button appears in the diagnostic but is not taken as a thumb
    // button.
    rig.deliver(EngineMessage::button(0, true));
    ViewHost::settle();
    EXPECT_EQ(text("diagnostic"), QStringLiteral("Down · Primary click · X button 1"));
    EXPECT_EQ(text("rear"), QStringLiteral("Waiting…"));

    rig.deliver(EngineMessage::button(4, true));
    rig.deliver(EngineMessage::button(4, false));
    // No release follows: a press is enough to count as found.
    rig.deliver(EngineMessage::button(3, true));
    ViewHost::settle();
    // The order of the presses decides the roles, not the numbers: 4 came first and is the rear
    // one, 3 the front one. Continue then stores the pair in that order.
    EXPECT_EQ(controller().detection().found(), (QList<int>{4, 3}));
    EXPECT_EQ(text("rear"), QStringLiteral("Button 5"));
    EXPECT_EQ(text("front"), QStringLiteral("Button 4"));
    EXPECT_TRUE(find("continueFinding")->isEnabled());

    press("continueFinding");
    EXPECT_EQ(controller().settings().config().sides, (std::vector<std::int64_t>{4, 3}));
    EXPECT_EQ(controller().window().editing(), QStringLiteral("*"));
    EXPECT_EQ(controller().window().step(), 3);

    // Going back keeps what was found.
    press("back");
    EXPECT_EQ(text("rear"), QStringLiteral("Button 5"));
    press("tryAgain");
    EXPECT_TRUE(controller().detection().found().isEmpty());
    EXPECT_FALSE(find("continueFinding")->isEnabled());
}

TEST_F(WelcomeView, UseFourAndFiveThenContinueStoresThem) {
    Config config = controller().settings().config();
    // Differs from the expected 3 and 4, so the last check can't pass on a value that was there
    // before.
    config.sides = {7, 8};
    controller().settings().setConfig(config);
    controller().window().setStep(2);
    ViewHost::settle();
    press("useFourAndFive");
    // The command's name uses the numbers as shown: Button 4 and Button 5 are stored as 3 and 4.
    EXPECT_EQ(text("rear"), QStringLiteral("Button 4"));
    EXPECT_EQ(text("front"), QStringLiteral("Button 5"));
    press("continueFinding");
    EXPECT_EQ(controller().settings().config().sides, (std::vector<std::int64_t>{3, 4}));
}

TEST_F(WelcomeView, ShortcutsStepUsesBackAndForwardAndFinishes) {
    Config config = controller().settings().config();
    // A rule for a button the step doesn't deal with. It has to survive useBackAndForward, which
    // makes three rules in all with the two added ones.
    config.profiles.at("*").rules.emplace("5/Long press", Action::disabled());
    controller().settings().setConfig(config);
    controller().detection().setDetecting(true);
    // Detection on and the page About are both the opposite of what the end of the test expects,
    // so those checks need a real change.
    controller().window().setPage(QStringLiteral("About"));
    controller().window().setStep(3);
    ViewHost::settle();
    EXPECT_TRUE(shown("mapping:3"));
    EXPECT_TRUE(shown("mapping:4"));
    EXPECT_EQ(find("mapping:3")->property("title").toString(), QStringLiteral("Original"));

    press("useBackAndForward");
    const auto& rules = controller().settings().config().profiles.at("*").rules;
    EXPECT_EQ(rules.at("3/Single click"), Action::preset("Back"));
    EXPECT_EQ(rules.at("4/Single click"), Action::preset("Forward"));
    EXPECT_EQ(rules.at("5/Long press"), Action::disabled());
    EXPECT_EQ(rules.size(), 3u);
    EXPECT_EQ(find("mapping:3")->property("title").toString(), QStringLiteral("Back"));
    EXPECT_EQ(find("mapping:4")->property("title").toString(), QStringLiteral("Forward"));
    EXPECT_FALSE(find("mapping:3")->property("inherit").toBool());

    // Anything but 3 would do: it shows that finishing moves the selection.
    controller().window().setSelected(1);
    press("finishSetup");
    EXPECT_TRUE(controller().settings().config().setup);
    EXPECT_EQ(controller().window().selected(), 3);
    EXPECT_EQ(controller().window().page(), QStringLiteral("Mouse"));
    EXPECT_FALSE(controller().detection().detecting());
}

TEST_F(WelcomeView, AccessWhenTheListenerFails) {
    rig.deliver(EngineMessage::status(true, false));
    controller().window().setStep(1);
    ViewHost::settle();
    EXPECT_EQ(text("accessStatus"),
              QStringLiteral("Input access granted · Mouse listener unavailable"));
    EXPECT_EQ(text("accessHint"),
              QStringLiteral("Quit other mouse utilities and try again, or restart Vostrel."));
    EXPECT_FALSE(lookup("openSettings"));
    EXPECT_TRUE(shown("checkAgain"));
    // Access alone is not enough; Continue also needs the listener.
    EXPECT_FALSE(find("continuePermission")->isEnabled());
}

TEST_F(WelcomeView, AccessSaysWhyApplicationProfilesDoNotApply) {
    rig.deliver(EngineMessage::status(true, true));
    controller().window().setStep(1);
    ViewHost::settle();
    EXPECT_FALSE(shown("profilesProblem"));
    // Changes only the fake's field. The press on checkAgain comes next, and only then is the
    // problem expected in the view.
    rig.workspace.why = "Hyprland closed its event socket.";
    press("checkAgain");
    ViewHost::settle();
    EXPECT_TRUE(shown("profilesProblem"));
    EXPECT_EQ(text("profilesProblem"),
              QStringLiteral("Hyprland closed its event socket. Until then the mappings for All "
                             "Applications apply everywhere."));
}

TEST_F(WelcomeView, OnWaylandTheStepSpeaksOfTheBrokerAndGivesEachCommandWhole) {
    rig.accessibility.session =
        "On Wayland Vostrel Mouse takes the mice from the kernel’s input "
        "devices. Check Again verifies access.";
    rig.accessibility.missing = "Vostrel Mouse may open the mice only through its input broker.";
    // Long and with spaces in a folder name, so a command that could wrap would have reason to do
    // so here.
    const std::string path =
        "/home/ann/a long folder name/vostrel/build/Vostrel.app/Contents/Helpers/vostrel-input";
    rig.accessibility.fixes = {"sudo chown root:input '" + path + "'",
                               "sudo chmod 2755 '" + path + "'"};
    rig.deliver(EngineMessage::status(false, false));
    controller().window().setStep(1);
    // The view as it opens on that session.
    host = std::make_unique<ViewHost>(controller());
    // The new host starts empty, so the view has to be loaded again at the size SetUp used.
    ASSERT_TRUE(host->load(QStringLiteral("Welcome"), {}, {800, 440}));
    ViewHost::settle();
    EXPECT_EQ(text("accessAbout").toStdString(), rig.accessibility.session);
    EXPECT_FALSE(text("accessAbout").contains(QStringLiteral("X11")));
    EXPECT_EQ(text("accessHint").toStdString(), *rig.accessibility.missing);
    // Each command in an item of its own, never wrapped, so no name in it is broken.
    std::vector<std::string> commands;
    // find stops at the first match, while this collects every command in the order of the item
    // tree. It is a std::function because the lambda calls itself, by reference, for the children.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("accessCommand")) {
            commands.push_back(item->property("text").toString().toStdString());
            EXPECT_EQ(item->property("wrapMode").toInt(), 0);  // TextEdit.NoWrap
            EXPECT_TRUE(item->isVisible());
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(host->window.contentItem());
    // Compares number, order and exact text. It also catches a walk that found nothing, in which
    // case the checks inside it would never have run.
    EXPECT_EQ(commands, rig.accessibility.fixes);
    // Once access is there, no command is left.
    rig.deliver(EngineMessage::status(true, true));
    ViewHost::settle();
    // walk appends, so the commands of the first pass have to go before the second.
    commands.clear();
    walk(host->window.contentItem());
    EXPECT_TRUE(commands.empty());
}

TEST_F(WelcomeView, AccessDeniedHintAndCommands) {
    // Without access the second flag doesn't help. accessibility.missing is not set in this test,
    // so the hint is the general one about X11.
    rig.deliver(EngineMessage::status(false, true));
    controller().window().setStep(1);
    ViewHost::settle();
    EXPECT_EQ(text("accessStatus"), QStringLiteral("Vostrel Mouse has no input access"));
    EXPECT_EQ(text("accessHint"),
              QStringLiteral("Vostrel Mouse needs an X display with the XTest and XInput 2.2 "
                             "extensions. Start Vostrel in an X11 session, then check again."));
    EXPECT_FALSE(lookup("openSettings"));
    EXPECT_FALSE(lookup("showInFinder"));
    // The result is dropped: the call is there to put earlier entries aside, so that the send
    // checked below comes from the press.
    rig.journal.take();
    press("checkAgain");
    EXPECT_EQ(rig.journal.only("send ").back(), "send check");
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// A title that fits in the row's room is shown whole.
TEST_F(WelcomeView, ShortcutTitlesWithRoomToSpareAreNotCut) {
    Config config = controller().settings().config();
    // Assigning through [] replaces a rule that is already there, where emplace would keep the old
    // one.
    config.profiles.at("*").rules["3/Single click"] = Action::preset("Show desktop");
    config.profiles.at("*").rules["4/Single click"] = Action::preset("Application windows");
    controller().settings().setConfig(config);
    controller().window().setStep(3);
    ViewHost::settle();
    // Through the item tree: rows the step replaced wait for deletion outside the scene.
    int seen = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("mappingTitle") && item->isVisible()) {
            ++seen;
            EXPECT_FALSE(item->property("truncated").toBool())
                << item->property("text").toString().toStdString();
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(host->window.contentItem());
    // One title for each of the two thumb buttons. Without this count the test would pass if no
    // title were found at all.
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// From the keyboard: each step opens with the focus on its highlighted main command, and
// Return presses it, wherever the focus is in the step.
TEST_F(WelcomeView, ReturnPressesEachStepsMainCommand) {
    // visualFocus is true only when a control got the focus by a keyboard-like reason, so this
    // asks for the visible highlight as well as the focus. It settles first, which is why no
    // settle stands before its calls.
    const auto focusedOn = [&](const char* name) {
        ViewHost::settle();
        QQuickItem* item = find(name);
        return item && item->hasActiveFocus() && item->property("visualFocus").toBool();
    };
    EXPECT_TRUE(focusedOn("getStarted"));
    host->key(Qt::Key_Return, Qt::NoModifier, 36, QStringLiteral("\r"));
    EXPECT_EQ(controller().window().step(), 1);
    // Continue waits for access, then takes the focus.
    host->key(Qt::Key_Return, Qt::NoModifier, 36, QStringLiteral("\r"));
    // Still step 1: Return does nothing while Continue is disabled.
    EXPECT_EQ(controller().window().step(), 1);
    rig.deliver(EngineMessage::status(true, true));
    EXPECT_TRUE(focusedOn("continuePermission"));
    host->key(Qt::Key_Return, Qt::NoModifier, 36, QStringLiteral("\r"));
    EXPECT_EQ(controller().window().step(), 2);
    // With the focus on another button Return presses that one.
    find("useFourAndFive")->forceActiveFocus(Qt::TabFocusReason);
    host->key(Qt::Key_Return, Qt::NoModifier, 36, QStringLiteral("\r"));
    EXPECT_EQ(controller().detection().found(), (QList<int>{3, 4}));
    // The focused button took the key, so the step's main command was not pressed as well.
    EXPECT_EQ(controller().window().step(), 2);
    // On the Back link it goes back.
    find("back")->forceActiveFocus(Qt::TabFocusReason);
    // The keypad's Enter, which Qt reports as a key of its own, has to work like Return.
    host->key(Qt::Key_Enter, Qt::KeypadModifier, 104, QStringLiteral("\r"));
    EXPECT_EQ(controller().window().step(), 1);
    // Access was granted earlier in the test, so Continue is enabled on the way back to step 2.
    ViewHost::press(find("continuePermission"));
    // Focus elsewhere in the step: Return presses the main command.
    find("rear")->forceActiveFocus();
    // The pair found before going back is still held, so Continue is enabled and Return can reach
    // step 3.
    host->key(Qt::Key_Return, Qt::NoModifier, 36, QStringLiteral("\r"));
    EXPECT_EQ(controller().window().step(), 3);
    EXPECT_TRUE(focusedOn("finishSetup"));
    host->key(Qt::Key_Return, Qt::NoModifier, 36, QStringLiteral("\r"));
    EXPECT_TRUE(controller().settings().config().setup);
}

// The drawing lights the key the step asks for, the rear (lower) one first, not the button
// pressed last.
TEST_F(WelcomeView, TheDrawingLightsTheThumbButtonTheStepAsksFor) {
    rig.deliver(EngineMessage::status(true, true));
    controller().window().setStep(2);
    ViewHost::settle();
    const auto selected = [&](const char* key) { return find(key)->property("selected").toBool(); };
    EXPECT_TRUE(selected("lowerSide"));
    EXPECT_FALSE(selected("upperSide"));
    // The first press fills the rear place, and the light moves from the lower key to the upper
    // one, although 4 was the button pressed.
    rig.deliver(EngineMessage::button(4, true));
    rig.deliver(EngineMessage::button(4, false));
    ViewHost::settle();
    EXPECT_FALSE(selected("lowerSide"));
    EXPECT_TRUE(selected("upperSide"));
    EXPECT_FALSE(selected("key2"));
    rig.deliver(EngineMessage::button(3, true));
    ViewHost::settle();
    // Both found: the drawing shows the selection again.
    EXPECT_FALSE(selected("lowerSide") && selected("upperSide"));
    controller().window().setStep(3);
    ViewHost::settle();
    // Moving on to the shortcuts step must not leave the light on a key that is no thumb button.
    EXPECT_FALSE(selected("key0"));
}

}  // namespace
}  // namespace vostrel::testing
