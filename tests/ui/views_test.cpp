#include <QGuiApplication>
#include <QPalette>
#include <QQuickWindow>

#include <gmock/gmock.h>

#include <initializer_list>

#include "contrast.hpp"
#include "view_driver.hpp"

namespace vostrel::testing {
namespace {

using ::testing::ElementsAre;

// The numbers here are relied on further down: three profiles in the picker, two global rules and
// one Firefox rule. Buttons 3 and 4 each have a global rule, so a test can remove one and see the
// other stay. The "*" entry must already come from setUp(), as at() is used on it, while the other
// two profiles are added here.
Config withFirefox() {
    Config config = FakeProgram::setUp();
    config.profiles.at("*").rules["3/Single click"] = Action::preset("Back");
    config.profiles.at("*").rules["4/Double click"] = Action::preset("Mission Control");
    config.profiles["org.mozilla.firefox"] =
        Profile{"Firefox", {{"3/Single click", Action::preset("Previous tab")}}};
    config.profiles["org.gnome.Nautilus"] = Profile{"Files", {}};
    return config;
}

// The tray panel's status line, by the first rule that applies.
class TrayStatusTest : public ViewTest {};

// Remapping is off as well, which would by itself give "Paused", so the text proves that the
// missing setup is looked at first.
TEST_F(TrayStatusTest, SetupIncompleteWinsOverEverything) {
    Config config;
    config.setup = false;
    config.enabled = false;
    start(config);
    QQuickWindow* tray = openTray();
    EXPECT_EQ(text(tray, "trayStatus"), "Setup incomplete");
    EXPECT_FALSE(enabled(tray, "trayDetect"));
}

// start() gets false as its second argument in the tests that go on to set the engine's status
// themselves. Here the configuration is complete and the engine alone is the reason for the status
// and the disabled button.
TEST_F(TrayStatusTest, DeniedEngineShowsItsStatusAndDisablesDetection) {
    start(FakeProgram::setUp(), false);
    program->status(false, true);
    QQuickWindow* tray = openTray();
    EXPECT_EQ(text(tray, "trayStatus"), "Vostrel Mouse has no input access");
    EXPECT_FALSE(enabled(tray, "trayDetect"));
}

TEST_F(TrayStatusTest, PausedThenTheProfileInEffect) {
    Config config = withFirefox();
    config.enabled = false;
    start(config);
    QQuickWindow* tray = openTray();
    EXPECT_EQ(text(tray, "trayStatus"), "Paused");
    EXPECT_TRUE(enabled(tray, "trayDetect"));

    click(tray, "trayEnabled");
    EXPECT_TRUE(controller().settings().config().enabled);
    EXPECT_EQ(text(tray, "trayStatus"), "All Applications");

    program->workspace.front = "org.mozilla.firefox";
    controller().engine().refresh();
    settle(tray);
    EXPECT_EQ(text(tray, "trayStatus"), "Firefox");
}

TEST_F(TrayStatusTest, DetectionButtonTurnsDetectionOnAndOpensTheMousePage) {
    start(withFirefox());
    controller().window().setPage("About");
    QQuickWindow* tray = openTray();
    QString shownPage;
    QObject::connect(&views->app(), &AppBridge::showRequested,
                     [&](const QString& page) { shownPage = page; });

    EXPECT_EQ(text(tray, "trayDetect"), "Detect Buttons…");
    click(tray, "trayDetect");
    EXPECT_TRUE(controller().detection().detecting());
    EXPECT_EQ(shownPage, "Mouse");
    EXPECT_EQ(controller().window().page(), "Mouse");
    EXPECT_EQ(text(tray, "trayStatus"), "Detecting buttons");
    EXPECT_EQ(text(tray, "trayDetect"), "Stop Detecting");
}

TEST_F(TrayStatusTest, LaunchAtLoginSwitchRegistersTheLoginItem) {
    start(withFirefox());
    QQuickWindow* tray = openTray();
    click(tray, "trayLaunchSwitch");
    EXPECT_TRUE(controller().settings().launch());
    EXPECT_TRUE(find(tray, "trayLaunchSwitch")->property("checked").toBool());
    // Approval needed: the switch stays off, as the login item really is.
    click(tray, "trayLaunchSwitch");
    program->loginItem.afterEnable = LoginItem::Status::requiresApproval;
    click(tray, "trayLaunchSwitch");
    EXPECT_FALSE(controller().settings().launch());
    EXPECT_FALSE(find(tray, "trayLaunchSwitch")->property("checked").toBool());
}

TEST_F(TrayStatusTest, OpeningThePanelIsTheShellsJobButRefreshSendsCheck) {
    start(withFirefox());
    program->journal.take();
    controller().engine().refresh();
    EXPECT_THAT(program->journal.only("send "), ElementsAre("send check"));
}

class SettingsWindowTest : public ViewTest {};

TEST_F(SettingsWindowTest, WalkthroughUntilSetupThenSidebar) {
    Config config;
    config.setup = false;
    start(config);
    controller().window().setPage("General");
    QQuickWindow* window = openSettings();
    EXPECT_FALSE(shown(window, "settingsLayout"));
    EXPECT_TRUE(item(window, "welcome")->isVisible());

    Config done = controller().settings().config();
    done.setup = true;
    controller().settings().setConfig(done);
    settle(window);
    EXPECT_TRUE(shown(window, "settingsLayout"));
    EXPECT_FALSE(item(window, "welcome")->isVisible());
}

TEST_F(SettingsWindowTest, ShowingFollowsTheWindowAndClosingEndsDetection) {
    start(withFirefox());
    QQuickWindow* window = openSettings();
    EXPECT_TRUE(controller().window().showing());
    controller().detection().setDetecting(true);
    program->journal.take();

    window->close();
    settle(nullptr);
    EXPECT_FALSE(controller().window().showing());
    EXPECT_FALSE(controller().detection().detecting());
    // Closing ends detection, and so does disappearing, after telling the engine.
    EXPECT_THAT(program->journal.only("send "),
                ElementsAre("send detect(false)", "send reset", "send visible(false)",
                            "send detect(false)", "send reset"));
}

TEST_F(SettingsWindowTest, SidebarSelectsThePageAndFollowsIt) {
    start(withFirefox());
    QQuickWindow* window = openSettings();
    click(window, "page:Gestures");
    EXPECT_EQ(controller().window().page(), "Gestures");
    EXPECT_TRUE(shown(window, "timingSection"));
    controller().window().setPage("About");
    settle(window);
    EXPECT_EQ(item(window, "sidebarList")->property("currentIndex").toInt(), 5);
    EXPECT_TRUE(shown(window, "aboutSection"));
    EXPECT_EQ(text(window, "pageTitle"), "About");
}

TEST_F(SettingsWindowTest, SidebarToggleAndGeneralSwitchAlwaysAgree) {
    start(withFirefox());
    controller().window().setPage("General");
    QQuickWindow* window = openSettings();
    auto sidebar = [&] { return find(window, "sidebarEnabled")->property("checked").toBool(); };
    auto general = [&] {
        return find(window, "enableRemappingSwitch")->property("checked").toBool();
    };
    ASSERT_TRUE(sidebar());
    ASSERT_TRUE(general());

    click(window, "sidebarEnabled");
    EXPECT_FALSE(controller().settings().config().enabled);
    EXPECT_FALSE(sidebar());
    EXPECT_FALSE(general());

    click(window, "enableRemappingSwitch");
    EXPECT_TRUE(controller().settings().config().enabled);
    EXPECT_TRUE(sidebar());
    EXPECT_TRUE(general());

    // The engine's emergency pause reaches both.
    program->deliver(EngineMessage::paused());
    settle(window);
    EXPECT_FALSE(sidebar());
    EXPECT_FALSE(general());
}

TEST_F(SettingsWindowTest, DetectionButtonNeedsAReadyEngine) {
    start(withFirefox(), false);
    program->status(true, false);
    QQuickWindow* window = openSettings();
    EXPECT_FALSE(enabled(window, "barDetect"));
    EXPECT_TRUE(shown(window, "accessBar"));

    program->activate();
    settle(window);
    EXPECT_TRUE(enabled(window, "barDetect"));
    EXPECT_FALSE(shown(window, "accessBar"));
    click(window, "barDetect");
    EXPECT_TRUE(controller().detection().detecting());
    EXPECT_TRUE(shown(window, "detectionBanner"));
    EXPECT_EQ(text(window, "barDetect"), "Stop Detecting");
    click(window, "bannerStop");
    EXPECT_FALSE(controller().detection().detecting());
    EXPECT_FALSE(shown(window, "detectionBanner"));
}

TEST_F(SettingsWindowTest, MessageAlertShowsAndOkClearsIt) {
    start(withFirefox());
    QQuickWindow* window = openSettings();
    EXPECT_FALSE(find(window, "messageAlert")->property("visible").toBool());

    controller().window().setMessage("Profile limit reached.");
    settle(window);
    EXPECT_TRUE(find(window, "messageAlert")->property("visible").toBool());
    EXPECT_EQ(text(window, "messageText"), "Profile limit reached.");

    click(window, "messageOk");
    EXPECT_EQ(controller().window().message(), "");
    EXPECT_FALSE(find(window, "messageAlert")->property("visible").toBool());
}

// The main command of the walkthrough and the default button of an alert are one push button:
// filled with the accent, as a confirmation's is filled with red.
TEST_F(SettingsWindowTest, MainCommandsAreOnePushButtonFilledWithTheAccent) {
    Config config;
    config.setup = false;
    start(config);
    QQuickWindow* window = openSettings();
    // Beside the title, halfway down.
    const auto fill = [&](const char* name) {
        QQuickItem* button = item(window, name);
        const QPointF at = button->mapToScene(QPointF(4, button->height() / 2));
        return window->grabWindow().pixelColor(at.toPoint());
    };
    // The accent, darkened only as far as its text needs to be read on it (4.5:1).
    const auto expectAccent = [&](const QColor& got) {
        const QPalette palette = QGuiApplication::palette();
        const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
        const QColor text = palette.color(QPalette::Active, QPalette::HighlightedText);
        if (Contrast::ratio(accent, text) >= 4.6) {
            EXPECT_EQ(got.rgb(), accent.rgb());
        } else {
            EXPECT_GE(Contrast::ratio(got, text), 4.5) << got.name().toStdString();
            EXPECT_LT(Contrast::ratio(got, text), 5.5) << got.name().toStdString();
            EXPECT_NEAR(got.hslHueF(), accent.hslHueF(), 0.02) << got.name().toStdString();
        }
    };
    const QPalette before = QGuiApplication::palette();
    QPalette deep = before;
    deep.setColor(QPalette::Highlight, QColor("#1a5fb4"));
    // The test palette's accent, too light for white text, and one dark enough as it is.
    for (const QPalette& palette : {before, deep}) {
        QGuiApplication::setPalette(palette);
        controller().window().setMessage("");
        settle(window);
        expectAccent(fill("getStarted"));
        controller().window().setMessage("Profile limit reached.");
        settle(window);
        expectAccent(fill("messageOk"));
    }
    QGuiApplication::setPalette(before);
}

TEST_F(SettingsWindowTest, PrimaryButtonShowsOnlyItsNote) {
    start(withFirefox());
    QQuickWindow* window = openSettings();
    EXPECT_TRUE(shown(window, "mappingRows"));
    EXPECT_FALSE(shown(window, "primaryNote"));
    controller().window().setSelected(0);
    settle(window);
    EXPECT_FALSE(shown(window, "mappingRows"));
    EXPECT_FALSE(shown(window, "restoreButton"));
    EXPECT_TRUE(shown(window, "primaryNote"));
}

// The drags come under the taps, each a row of its own that opens its picker; on the mappings
// page only a drag that does something has a row.
TEST_F(SettingsWindowTest, DragRowsComeUnderTheTaps) {
    Config config = withFirefox();
    config.profiles.at("*").rules["3/Drag left"] =
        Action::keys({Chord{40, Chord::command | Chord::shift, "⇧⌘K"}});
    start(config);
    controller().window().setSelected(3);
    QQuickWindow* window = openSettings();
    qreal above = -1;
    for (const char* trigger : {"Single click", "Double click", "Long press", "Click and hold",
                                "Drag up", "Drag down", "Drag left", "Drag right"}) {
        const std::string name = std::string("mouseRow:") + trigger;
        QQuickItem* row = inView(window, name.c_str());
        EXPECT_TRUE(shown(window, name.c_str())) << trigger;
        // Rows of one column: each lower than the one before.
        EXPECT_GT(row->y(), above) << trigger;
        above = row->y();
    }
    QQuickItem* dragLeft = item(window, "mouseRow:Drag left");
    EXPECT_EQ(dragLeft->property("title").toString(), "Shift+Super+K");
    EXPECT_EQ(item(window, "mouseRow:Drag up")->property("title").toString(), "None");

    auto* push = qobject_cast<QQuickItem*>(findItem(dragLeft, QLatin1String("mappingButton")));
    ASSERT_NE(push, nullptr);
    scrollIntoView(push);
    settle(window);
    const QPointF centre = push->mapToScene(QPointF(push->width() / 2, push->height() / 2));
    ASSERT_TRUE(QRectF(QPointF(), window->size()).contains(centre));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle(window);
    EXPECT_TRUE(dragLeft->property("picking").toBool());
    dragLeft->setProperty("picking", false);

    controller().window().setPage("Button Mappings");
    settle(window);
    EXPECT_TRUE(shown(window, "row:3/Drag left"));
    EXPECT_EQ(find(window, "row:3/Drag left")->property("title").toString(), "Shift+Super+K");
    EXPECT_EQ(lookup(window, "row:3/Drag up"), nullptr);
    EXPECT_EQ(lookup(window, "row:4/Drag left"), nullptr);
}

TEST_F(SettingsWindowTest, ButtonPickerListsButtonsByLabel) {
    start(withFirefox());
    controller().window().setSelected(4);
    QQuickWindow* window = openSettings();
    EXPECT_EQ(find(window, "buttonPicker")->property("currentText").toString(), "Button 5");
}

TEST_F(SettingsWindowTest, RestoreButtonRestoresTheSelectedButton) {
    start(withFirefox());
    controller().window().setSelected(3);
    QQuickWindow* window = openSettings();
    click(window, "restoreButton");
    EXPECT_FALSE(
        controller().settings().config().profiles.at("*").rules.contains("3/Single click"));
    EXPECT_TRUE(controller().settings().config().profiles.at("*").rules.contains("4/Double click"));
}

TEST_F(SettingsWindowTest, EditInteractionsSelectsTheButtonOnTheMousePage) {
    start(withFirefox());
    controller().window().setPage("Button Mappings");
    controller().window().setSelected(3);
    QQuickWindow* window = openSettings();
    click(window, "edit:4");
    EXPECT_EQ(controller().window().selected(), 4);
    EXPECT_EQ(controller().window().page(), "Mouse");
    settle(window);
    EXPECT_EQ(find(window, "buttonPicker")->property("currentText").toString(), "Button 5");
}

// However tall the font makes the page: the click scrolls to the button first, as a person does.
TEST_F(SettingsWindowTest, AButtonBelowTheWindowsEdgeIsScrolledToBeforeTheClick) {
    start(withFirefox());
    controller().window().setPage("Button Mappings");
    QQuickWindow* window = openSettings();
    window->resize(window->width(), 300);
    settle(window);
    QQuickItem* edit = item(window, "edit:4");
    ASSERT_GT(edit->mapToScene(QPointF(0, edit->height())).y(), window->height())
        << "the button is not below the edge: nothing to scroll";
    click(window, "edit:4");
    EXPECT_EQ(controller().window().selected(), 4);
    EXPECT_EQ(controller().window().page(), "Mouse");
}

// A name the views do not have ends the test with that name and the line that asked, rather
// than a null item that crashes every test after it.
TEST_F(SettingsWindowTest, AMissingItemIsNamed) {
    start(withFirefox());
    QQuickWindow* window = openSettings();
    const int line = __LINE__ + 2;
    try {
        find(window, "noSuchItem");
        FAIL() << "find() returned";
    } catch (const MissingItem& missing) {
        EXPECT_THAT(missing.what(), ::testing::HasSubstr("\"noSuchItem\""));
        EXPECT_THAT(missing.what(), ::testing::HasSubstr("views_test.cpp:" + std::to_string(line)));
    }
    EXPECT_EQ(lookup(window, "noSuchItem"), nullptr);
}

class PreferencesTest : public ViewTest {
protected:
    QQuickWindow* openOn(const char* page, Config config = withFirefox()) {
        start(std::move(config));
        controller().window().setPage(page);
        return openSettings();
    }
    bool confirming(QQuickWindow* window) {
        return find(window, "confirmationDialog")->property("visible").toBool();
    }
    // A slider's range and step, as the slider itself has them.
    static void expectRange(QQuickWindow* window, const char* slider, double from, double to,
                            double step) {
        QObject* found = find(window, slider);
        EXPECT_DOUBLE_EQ(found->property("from").toDouble(), from) << slider;
        EXPECT_DOUBLE_EQ(found->property("to").toDouble(), to) << slider;
        EXPECT_DOUBLE_EQ(found->property("stepSize").toDouble(), step) << slider;
    }
    // Presses a slider's knob, moves it through points of the track's own and lets go at the
    // last.
    static void dragKnob(QQuickWindow* window, QQuickItem* track,
                         std::initializer_list<QPointF> through) {
        const qreal middle = track->height() / 2;
        QPointF at = track->mapToScene(
            QPointF(track->property("handle").value<QQuickItem*>()->x() + 5, middle));
        ASSERT_TRUE(QRectF(QPointF(), window->size()).contains(at)) << "the knob is off screen";
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        for (const QPointF point : through) {
            at = track->mapToScene(point);
            QTest::mouseMove(window, at.toPoint());
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        settle(window);
    }
};

// '*' comes before the letters in ASCII, which is what puts the global profile at the top when the
// keys are ascending. The texts are fetched by calling the combo box's textAt() by name; if that
// call fails, the name stays empty and the comparison of the lists fails.
TEST_F(PreferencesTest, ProfilePickerListsTheGlobalProfileFirstByName) {
    QQuickWindow* window = openOn("Application Profiles");
    QObject* combo = find(window, "formProfilesCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->property("count").toInt(), 3);
    EXPECT_EQ(combo->property("currentText").toString(), "All Applications");
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QString name;
        QMetaObject::invokeMethod(combo, "textAt", Q_RETURN_ARG(QString, name), Q_ARG(int, i));
        names << name;
    }
    // Ascending keys: "*", "org.gnome.Nautilus", "org.mozilla.firefox".
    EXPECT_EQ(names, QStringList({"All Applications", "Files", "Firefox"}));
}

TEST_F(PreferencesTest, GlobalProfileCannotBeDeleted) {
    QQuickWindow* window = openOn("Application Profiles");
    EXPECT_EQ(text(window, "profileNote"),
              "Global mappings apply unless an application overrides them.");
    EXPECT_FALSE(enabled(window, "deleteProfile"));

    controller().window().setEditing("org.mozilla.firefox");
    settle(window);
    EXPECT_EQ(text(window, "profileNote"), "org.mozilla.firefox");
    EXPECT_TRUE(enabled(window, "deleteProfile"));
}

TEST_F(PreferencesTest, DeletingAnApplicationProfileAfterConfirmation) {
    // The page is reached from another one, as a person would.
    QQuickWindow* window = openOn("Mouse");
    click(window, "page:Application Profiles");
    controller().window().setEditing("org.mozilla.firefox");
    settle(window);
    click(window, "deleteProfile");
    ASSERT_TRUE(confirming(window));
    EXPECT_EQ(find(window, "confirmationDialog")->property("title").toString(), "Delete Profile?");
    EXPECT_TRUE(controller().settings().config().profiles.contains("org.mozilla.firefox"));

    click(window, "confirmAction");
    EXPECT_FALSE(confirming(window));
    EXPECT_FALSE(controller().settings().config().profiles.contains("org.mozilla.firefox"));
    EXPECT_EQ(controller().window().editing(), "*");
    EXPECT_EQ(find(window, "formProfilesCombo")->property("currentText").toString(),
              "All Applications");
}

TEST_F(PreferencesTest, ResettingTheGlobalProfileRemovesEveryGlobalRule) {
    QQuickWindow* window = openOn("Application Profiles");
    click(window, "resetProfile");
    click(window, "confirmAction");
    EXPECT_TRUE(controller().settings().config().profiles.at("*").rules.empty());
    EXPECT_EQ(controller().settings().config().profiles.at("*").name, "All Applications");
    EXPECT_EQ(controller().settings().config().profiles.at("org.mozilla.firefox").rules.size(), 1u);
}

TEST_F(PreferencesTest, ResettingAnApplicationProfileKeepsTheGlobalOne) {
    QQuickWindow* window = openOn("Application Profiles");
    controller().window().setEditing("org.mozilla.firefox");
    settle(window);
    click(window, "resetProfile");
    click(window, "confirmAction");
    const Config& config = controller().settings().config();
    EXPECT_TRUE(config.profiles.at("org.mozilla.firefox").rules.empty());
    EXPECT_EQ(config.profiles.at("org.mozilla.firefox").name, "Firefox");
    EXPECT_EQ(config.profiles.at("*").rules.size(), 2u);
}

TEST_F(PreferencesTest, CancellingAnyConfirmationChangesNothing) {
    for (const char* command : {"resetProfile", "deleteProfile", "importJson"}) {
        QQuickWindow* window = openOn("Application Profiles");
        controller().window().setEditing("org.mozilla.firefox");
        settle(window);
        const Config before = controller().settings().config();
        program->journal.take();
        click(window, command);
        ASSERT_TRUE(confirming(window)) << command;
        click(window, "confirmCancel");
        EXPECT_FALSE(confirming(window)) << command;
        EXPECT_EQ(controller().settings().config(), before) << command;
        EXPECT_EQ(controller().window().editing(), "org.mozilla.firefox") << command;
        EXPECT_TRUE(program->journal.take().empty()) << command;
        TearDown();
    }
}

TEST_F(PreferencesTest, EscapeDismissesTheConfirmation) {
    QQuickWindow* window = openOn("General");
    const Config before = controller().settings().config();
    click(window, "resetSettings");
    ASSERT_TRUE(confirming(window));
    QTest::keyClick(window, Qt::Key_Escape);
    settle(window);
    EXPECT_FALSE(confirming(window));
    EXPECT_EQ(find(window, "preferences")->property("confirmation").toInt(),
              static_cast<int>(AppBridge::Command::None));
    EXPECT_EQ(controller().settings().config(), before);
}

TEST_F(PreferencesTest, ResetSettingsIsConfirmedFirst) {
    QQuickWindow* window = openOn("General");
    click(window, "resetSettings");
    ASSERT_TRUE(confirming(window));
    EXPECT_TRUE(controller().settings().config().setup);
    click(window, "confirmAction");
    EXPECT_FALSE(controller().settings().config().setup);
    EXPECT_EQ(controller().settings().config(), Config{});
}

TEST_F(PreferencesTest, ImportOnlyAfterConfirmingAndExportAtOnce) {
    QQuickWindow* window = openOn("Application Profiles");
    program->journal.take();
    click(window, "importJson");
    EXPECT_EQ(find(window, "confirmationDialog")->property("title").toString(),
              "Replace Profiles and Timing?");
    // At this point the import has merely been asked about. The file dialog may open after the
    // confirmation, not before it.
    EXPECT_TRUE(program->journal.only("open dialog").empty());
    click(window, "confirmAction");
    EXPECT_THAT(program->journal.only("open dialog"), ElementsAre("open dialog json"));

    // Removes the import's entries before the export, which goes to its save dialog with no
    // question in between.
    program->journal.take();
    click(window, "exportJson");
    EXPECT_FALSE(confirming(window));
    EXPECT_THAT(program->journal.only("save dialog"), ElementsAre("save dialog Vostrel.json"));
}

TEST_F(PreferencesTest, AddAndDuplicateAskForAnApplication) {
    QQuickWindow* window = openOn("Application Profiles");
    program->journal.take();
    click(window, "addApplication");
    click(window, "duplicateTo");
    EXPECT_THAT(program->journal.only("open dialog"),
                ElementsAre("open dialog application /usr/share/applications",
                            "open dialog application /usr/share/applications"));
    click(window, "editMappings");
    EXPECT_EQ(controller().window().page(), "Button Mappings");
}

TEST_F(PreferencesTest, SpacesRowOnlyOnceADiagnosticExists) {
    QQuickWindow* window = openOn("General");
    EXPECT_FALSE(shown(window, "spacesRow"));
    program->unconfirmedSpaceSwitch();
    settle(window);
    ASSERT_FALSE(controller().detection().spaceDiagnostic().isEmpty());
    EXPECT_TRUE(shown(window, "spacesRow"));
    EXPECT_EQ(text(window, "spacesValue"),
              controller().detection().spaceDiagnostic().toStdString());
}

TEST_F(PreferencesTest, TimingValuesShowTwoDecimalsAndTheUnit) {
    Config config = withFirefox();
    config.interval = 0.7;
    QQuickWindow* window = openOn("Gestures", config);
    EXPECT_EQ(text(window, "longPressValue"), "0.55 s");
    EXPECT_EQ(text(window, "doubleClickValue"), "0.70 s");
    expectRange(window, "longPressSlider", 0.2, 2.0, 0.01);
    expectRange(window, "doubleClickSlider", 0.15, 0.7, 0.01);

    // Dragging the knob to the far left stops at the bottom of the range.
    QQuickItem* track = inView(window, "longPressSlider");
    const QPointF right(track->width() - 4, track->height() / 2);
    ASSERT_TRUE(QRectF(QPointF(), window->size()).contains(track->mapToScene(right)))
        << "the track is off screen";
    dragKnob(window, track, {right, QPointF(-40, track->height() / 2)});
    EXPECT_DOUBLE_EQ(controller().settings().config().duration, 0.2);
    EXPECT_EQ(text(window, "longPressValue"), "0.20 s");
}

TEST_F(PreferencesTest, DragDistanceShowsWholePixelsAndSavesEachMove) {
    Config config = withFirefox();
    config.distance = 72;
    QQuickWindow* window = openOn("Gestures", config);
    EXPECT_EQ(text(window, "dragDistanceTitle"), "Drag distance");
    EXPECT_EQ(text(window, "dragDistanceValue"), "72 px");
    expectRange(window, "dragDistanceSlider", 10, 150, 1);
    // Every title whole, whatever the font.
    for (const char* title : {"longPressTitle", "doubleClickTitle", "dragDistanceTitle"}) {
        EXPECT_TRUE(shown(window, title)) << title;
        EXPECT_FALSE(find(window, title)->property("truncated").toBool()) << title;
    }

    // Dragging the knob past the right end stops at the top of the range, and is saved.
    QQuickItem* track = inView(window, "dragDistanceSlider");
    program->journal.take();
    dragKnob(window, track, {QPointF(track->width() + 40, track->height() / 2)});
    EXPECT_EQ(controller().settings().config().distance, 150);
    EXPECT_EQ(text(window, "dragDistanceValue"), "150 px");
    EXPECT_THAT(program->journal.only("save settings"), ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(controller().settings().config().duration, withFirefox().duration);

    // The keyboard moves it a pixel at a time.
    window->requestActivate();
    track->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Left);
    settle(window);
    EXPECT_EQ(controller().settings().config().distance, 149);
    EXPECT_EQ(text(window, "dragDistanceValue"), "149 px");
}

TEST_F(PreferencesTest, LaunchAtLoginFollowsTheRealStatus) {
    QQuickWindow* window = openOn("General");
    program->loginItem.failure = "The autostart folder is read-only.";
    click(window, "launchAtLoginSwitch");
    EXPECT_FALSE(controller().settings().launch());
    EXPECT_FALSE(find(window, "launchAtLoginSwitch")->property("checked").toBool());
    EXPECT_EQ(controller().window().message(), "The autostart folder is read-only.");

    program->loginItem.failure.reset();
    controller().window().setMessage("");
    settle(window);
    click(window, "launchAtLoginSwitch");
    EXPECT_TRUE(controller().settings().launch());
    EXPECT_TRUE(find(window, "launchAtLoginSwitch")->property("checked").toBool());
}

TEST_F(PreferencesTest, IdentifyThumbButtonsAgainReopensTheWalkthroughAtStepTwo) {
    QQuickWindow* window = openOn("General");
    controller().detection().setDetecting(true);
    program->deliver(EngineMessage::button(5, true));
    settle(window);
    click(window, "identifyAgain");
    EXPECT_FALSE(controller().detection().detecting());
    EXPECT_TRUE(controller().detection().found().isEmpty());
    EXPECT_FALSE(controller().settings().config().setup);
    EXPECT_EQ(controller().window().step(), 2);
    EXPECT_FALSE(shown(window, "settingsLayout"));
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// The keyboard alone: Return answers alerts and confirmations with their default button,
// Home and End move the sliders to their ends, Tab and the arrows walk the diagram's keys.
class KeyboardTest : public ViewTest {
protected:
    // Settles after the key, so that the tests can read the result at once, as they do after
    // click().
    static void press(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
        settle(window);
    }
};

TEST_F(KeyboardTest, ReturnConfirmsTheAlertAndTheConfirmation) {
    start(withFirefox());
    QQuickWindow* window = openSettings();
    window->requestActivate();
    controller().window().setMessage("Profile limit reached.");
    settle(window);
    ASSERT_TRUE(find(window, "messageAlert")->property("visible").toBool());
    press(window, Qt::Key_Return);
    EXPECT_EQ(controller().window().message(), "");

    controller().window().setPage("Application Profiles");
    controller().window().setEditing("org.mozilla.firefox");
    settle(window);
    click(window, "deleteProfile");
    ASSERT_TRUE(find(window, "confirmationDialog")->property("visible").toBool());
    press(window, Qt::Key_Return);
    EXPECT_FALSE(controller().settings().config().profiles.contains("org.mozilla.firefox"));
    EXPECT_FALSE(find(window, "confirmationDialog")->property("visible").toBool());
}

TEST_F(KeyboardTest, HomeAndEndMoveASliderToItsEnds) {
    start(withFirefox());
    controller().window().setPage("Gestures");
    QQuickWindow* window = openSettings();
    window->requestActivate();
    QQuickItem* slider = item(window, "longPressSlider");
    ASSERT_NE(slider, nullptr);
    slider->forceActiveFocus();
    press(window, Qt::Key_End);
    EXPECT_DOUBLE_EQ(controller().settings().config().duration, Config::maxDuration);
    press(window, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(controller().settings().config().duration, Config::minDuration);
}

TEST_F(KeyboardTest, TheDiagramsKeysAreReachedWithTabAndArrows) {
    start(withFirefox());
    controller().window().setSelected(1);
    QQuickWindow* window = openSettings();
    window->requestActivate();
    QQuickItem* primary = item(window, "key0");
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(primary->activeFocusOnTab());
    primary->forceActiveFocus(Qt::TabFocusReason);
    press(window, Qt::Key_Right);  // primary → middle
    press(window, Qt::Key_Space);
    EXPECT_EQ(controller().window().selected(), 2);
    press(window, Qt::Key_Right);  // → secondary
    press(window, Qt::Key_Right);  // → lower side key, the first side button
    press(window, Qt::Key_Return);
    EXPECT_EQ(controller().window().selected(), controller().settings().config().sides[0]);
    press(window, Qt::Key_Left);
    press(window, Qt::Key_Left);
    press(window, Qt::Key_Left);
    EXPECT_TRUE(primary->hasActiveFocus());
}

}  // namespace
}  // namespace vostrel::testing
