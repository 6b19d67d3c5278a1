/*
 * Loads the Mapping row of the QML module on a real controller, works it by key and mouse input
 * and by setting properties, and checks the texts it shows, the rules it stores and where its
 * picker opens. Most tests go through the MappingView fixture: SetUp() seeds the configuration,
 * row() loads a view for one profile and trigger, openPicker() opens the picker, and entries are
 * then pressed by object name. A choice travels from the picker to the controller's settings and
 * back to the row, so tests read both ends. Rules are keyed "button/trigger", such as "3/Long
 * press". The MappingPicker tests build their own controller and view, as they need a chosen
 * position and window size.
 */
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/ui/editors/action_value.hpp"
#include "view_host.hpp"

namespace vostrel::testing {
namespace {

// Key of the application profile under test. SetUp() stores it without rules, so a row for it
// starts by inheriting from the global profile "*".
const std::string app = "org.example.Editor";

// The view shows this action as "Super+K → Ctrl+L", not with the labels stored in the chords, so
// the expected titles differ from the text here.
Action twoChords() {
    return Action::keys({Chord{40, Chord::command, "⌘K"}, Chord{37, Chord::control, "⌃L"}});
}

// Each test gets a fresh rig and starts with one global rule, "3/Long press", and an application
// profile that has none. Tests wanting another start change the configuration before they call
// row().
class MappingView : public ::testing::Test {
protected:
    // Edits a copy of the configuration and hands it back whole through setConfig(). The lookup of
    // "*" throws if the running controller has no global profile.
    void SetUp() override {
        Controller& c = rig.running();
        Config config = c.settings().config();
        config.profiles.emplace(app, Profile{"Editor", {}});
        config.profiles.at("*").rules.emplace("3/Long press", twoChords());
        c.settings().setConfig(config);
    }

    Controller& controller() { return *rig.controller; }

    // Loads a row for the trigger and button while `editing` is the edited profile. The profile is
    // selected before the view is loaded, so the row's first state already belongs to it. Each
    // call replaces the host, so item pointers from an earlier call must not be used afterwards. A
    // load failure is recorded here with the QML errors and returned as null; callers wrap the
    // call in ASSERT_TRUE to stop there.
    QQuickItem* row(const char* trigger, const std::string& editing, int button = 3) {
        controller().window().setEditing(QString::fromStdString(editing));
        host = std::make_unique<ViewHost>(controller());
        QQuickItem* item = host->load(QStringLiteral("import Vostrel.App\nMapping { width: 420 }"),
                                      {{QStringLiteral("button"), button},
                                       {QStringLiteral("trigger"), QString::fromUtf8(trigger)}});
        EXPECT_TRUE(item) << host->errors.toStdString();
        return item;
    }

    // isVisible() is the effective visibility: it is also false when a parent of the globe is
    // hidden.
    bool globe() { return host->find(QStringLiteral("globe"))->isVisible(); }
    QString title() { return host->item->property("title").toString(); }
    QString tooltip() { return host->item->property("tooltip").toString(); }

    // Presses the row's button and returns the loader, whose "item" property is the picker itself.
    // The picker has to be closed beforehand, so calling this again after a choice also relies on
    // that choice having closed it.
    QObject* openPicker() {
        ViewHost::press(host->find(QStringLiteral("mappingButton")));
        EXPECT_TRUE(host->item->property("picking").toBool());
        return host->find(QStringLiteral("pickerLoader"));
    }

    // Throws if the profile does not exist, so it cannot be used once a test has erased the
    // profile.
    const std::map<std::string, Action>& rules(const std::string& profile) {
        return controller().settings().config().profiles.at(profile).rules;
    }

    // Declared before the host, so it is destroyed after it: the view refers to the rig's
    // controller until its own end.
    ControllerRig rig;
    // Null until row() or the test itself creates it; globe(), title(), tooltip() and openPicker()
    // all need it.
    std::unique_ptr<ViewHost> host;
};

// Covers both a trigger with a global rule (Long press, from SetUp()) and triggers without one: in
// the global profile neither counts as inherited, so the globe and the "Global · " prefix stay
// away.
TEST_F(MappingView, GlobalProfileNeverShowsTheGlobe) {
    for (const char* trigger : {"Single click", "Double click", "Long press", "Click and hold",
                                "Drag up", "Drag down", "Drag left", "Drag right"}) {
        ASSERT_TRUE(row(trigger, "*"));
        EXPECT_FALSE(globe()) << trigger;
        EXPECT_FALSE(tooltip().startsWith(QStringLiteral("Global · "))) << trigger;
    }
}

// The application has no rule for "3/Long press", so the row falls back to the one in "*". The
// tooltip is then the title with "Global · " before it, and the text drawn in the row has to agree
// with the title property.
TEST_F(MappingView, ApplicationInheritingAGlobalKeysActionShowsGlobeAndGlobalTooltip) {
    ASSERT_TRUE(row("Long press", app));
    EXPECT_TRUE(globe());
    EXPECT_EQ(title(), QStringLiteral("Super+K → Ctrl+L"));
    EXPECT_EQ(tooltip(), QStringLiteral("Global · Super+K → Ctrl+L"));
    EXPECT_EQ(host->find(QStringLiteral("mappingTitle"))->property("text").toString(), title());
    EXPECT_EQ(host->find(QStringLiteral("triggerText"))->property("text").toString(),
              QStringLiteral("Long press"));
}

// A trigger without a rule reads "Original" while its button has no rules, and "None" once another
// trigger of that button is remapped. The seeded global Long press rule is on the same button, so
// it is cleared first.
TEST_F(MappingView, OriginalUntilAnotherTriggerIsRemapped) {
    Config cleared = controller().settings().config();
    cleared.profiles.at("*").rules.clear();
    controller().settings().setConfig(cleared);
    ASSERT_TRUE(row("Single click", app));
    EXPECT_EQ(title(), QStringLiteral("Original"));
    EXPECT_EQ(tooltip(), QStringLiteral("Global · Unassigned"));
    EXPECT_TRUE(globe());

    // The row stays loaded during this change: its title has to follow setConfig() by itself.
    Config config = controller().settings().config();
    config.profiles.at(app).rules.emplace("3/Double click", Action::preset("Copy"));
    controller().settings().setConfig(config);
    EXPECT_EQ(title(), QStringLiteral("None"));
}

// The counterpart of the test above: a rule for Double click exists here as well, but its action
// is native, so Single click keeps "Original" instead of turning to "None".
TEST_F(MappingView, NativeRuleIsNotRemapped) {
    Config config = controller().settings().config();
    config.profiles.at("*").rules.clear();
    config.profiles.at(app).rules.emplace("3/Double click", Action::native());
    controller().settings().setConfig(config);
    ASSERT_TRUE(row("Single click", app));
    EXPECT_EQ(title(), QStringLiteral("Original"));
}

// The application's own Disabled rule hides the global Long press rule at first, so there is
// something for "useGlobal" to take away.
TEST_F(MappingView, ChoosingUseGlobalRemovesTheRuleAndFallsBack) {
    Config config = controller().settings().config();
    config.profiles.at(app).rules.emplace("3/Long press", Action::disabled());
    controller().settings().setConfig(config);
    ASSERT_TRUE(row("Long press", app));
    EXPECT_FALSE(globe());
    EXPECT_EQ(title(), QStringLiteral("Disabled"));

    openPicker();
    QQuickItem* useGlobal = host->find(QStringLiteral("useGlobal"));
    ASSERT_TRUE(useGlobal);
    EXPECT_TRUE(useGlobal->isVisible());
    ViewHost::press(useGlobal);

    // The key has to be gone, not filled with a copy of the global action. With a copy the title
    // would read the same, but the application would no longer follow later changes to the global
    // rule.
    EXPECT_EQ(rules(app).count("3/Long press"), 0u);
    EXPECT_FALSE(host->item->property("picking").toBool());
    EXPECT_TRUE(globe());
    EXPECT_EQ(title(), QStringLiteral("Super+K → Ctrl+L"));
}

// Each drag is a row of its own key: it shows and inherits the global rule as a tap does, and
// its picker saves under its key and no other.
TEST_F(MappingView, DragRowsShowAndSaveTheirOwnRule) {
    // All four global drags get the same action, so the rows differ only in their trigger and a
    // choice saved under the wrong key shows up in the lookup by key.
    Config config = controller().settings().config();
    for (const char* drag : {"3/Drag up", "3/Drag down", "3/Drag left", "3/Drag right"})
        config.profiles.at("*").rules.emplace(drag, twoChords());
    controller().settings().setConfig(config);
    for (const char* trigger : {"Drag up", "Drag down", "Drag left", "Drag right"}) {
        // For "Drag up" this gives "3/Drag up", as row() uses button 3 by default. Rules saved in
        // earlier passes stay, which is why the application ends with four.
        const std::string key = std::string("3/") + trigger;
        ASSERT_TRUE(row(trigger, app));
        EXPECT_EQ(host->find(QStringLiteral("triggerText"))->property("text").toString(),
                  QString::fromUtf8(trigger));
        EXPECT_TRUE(globe()) << trigger;
        EXPECT_EQ(title(), QStringLiteral("Super+K → Ctrl+L")) << trigger;
        EXPECT_EQ(tooltip(), QStringLiteral("Global · Super+K → Ctrl+L")) << trigger;
        // The accessible name joins the trigger and the title, for example "Drag up, Super+K →
        // Ctrl+L".
        EXPECT_EQ(ViewHost::accessible(host->find(QStringLiteral("mappingButton")))
                      ->property("name")
                      .toString(),
                  QString::fromUtf8(trigger) + QStringLiteral(", Super+K → Ctrl+L"));

        openPicker();
        ViewHost::press(host->find(QStringLiteral("window:Show desktop")));
        EXPECT_EQ(rules(app).at(key), Action::preset("Show desktop")) << trigger;
        // The title is a display text, not the preset's name: "Show desktop" is stored and "Show
        // Desktop" is shown.
        EXPECT_EQ(title(), QStringLiteral("Show Desktop")) << trigger;
        EXPECT_FALSE(globe()) << trigger;
    }
    // One rule per drag, and the global ones untouched.
    EXPECT_EQ(rules(app).size(), 4u);
    EXPECT_EQ(rules("*").at("3/Drag left"), twoChords());
}

// In the global profile the "useGlobal" entry still exists but is hidden, so the test first
// requires the item and then checks its visibility. A choice made here is stored under "*".
TEST_F(MappingView, GlobalProfilePickerHasNoUseGlobal) {
    ASSERT_TRUE(row("Single click", "*"));
    openPicker();
    QQuickItem* useGlobal = host->find(QStringLiteral("useGlobal"));
    ASSERT_TRUE(useGlobal);
    EXPECT_FALSE(useGlobal->isVisible());
    ViewHost::press(host->find(QStringLiteral("disable")));
    EXPECT_EQ(rules("*").at("3/Single click"), Action::disabled());
    EXPECT_EQ(title(), QStringLiteral("Disabled"));
}

// The picker opens with the row's present sequence already filled in. Saving without recording
// must therefore keep both chords in their order, and it closes the picker as any other choice
// does.
TEST_F(MappingView, SavingATwoChordSequenceUnchangedStoresItAgain) {
    ASSERT_TRUE(row("Long press", "*"));
    openPicker();
    EXPECT_EQ(host->find(QStringLiteral("sequence"))->property("text").toString(),
              QStringLiteral("Super+K → Ctrl+L"));
    ViewHost::press(host->find(QStringLiteral("saveKeys")));
    EXPECT_EQ(rules("*").at("3/Long press"), twoChords());
    EXPECT_FALSE(host->item->property("picking").toBool());
}

// Entries have different prefixes in their object names ("direction:", "preset:", "window:"), but
// each saves a preset named by the part after the colon. Each later choice replaces the rule under
// the same key, and the title may use other words: "Next desktop" is shown as "Next Workspace".
TEST_F(MappingView, PresetEntriesSaveTheirPreset) {
    ASSERT_TRUE(row("Double click", app));
    openPicker();
    ViewHost::press(host->find(QStringLiteral("direction:Next desktop")));
    EXPECT_EQ(rules(app).at("3/Double click"), Action::preset("Next desktop"));
    EXPECT_EQ(title(), QStringLiteral("Next Workspace"));
    EXPECT_FALSE(globe());

    openPicker();
    ViewHost::press(host->find(QStringLiteral("preset:Mute")));
    EXPECT_EQ(rules(app).at("3/Double click"), Action::preset("Mute"));

    openPicker();
    ViewHost::press(host->find(QStringLiteral("window:Show desktop")));
    EXPECT_EQ(rules(app).at("3/Double click"), Action::preset("Show desktop"));
    EXPECT_EQ(title(), QStringLiteral("Show Desktop"));
}

TEST_F(MappingView, SaveAfterTheProfileWasDeletedChangesNothing) {
    ASSERT_TRUE(row("Single click", app));
    openPicker();
    Config config = controller().settings().config();
    config.profiles.erase(app);
    controller().settings().setConfig(config);
    // Taken after the profile was erased and while its picker is still open. Equality afterwards
    // shows that the choice neither brought the profile back nor wrote the rule into another one.
    const Config before = controller().settings().config();
    ViewHost::press(host->find(QStringLiteral("disable")));
    EXPECT_EQ(controller().settings().config(), before);
}

TEST_F(MappingView, PushButtonIsLabelledForAccessibility) {
    ASSERT_TRUE(row("Long press", app));
    QQuickItem* push = host->find(QStringLiteral("mappingButton"));
    QObject* attached = ViewHost::accessible(push);
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->property("name").toString(),
              QStringLiteral("Long press, Super+K → Ctrl+L"));
}

// Covers three ways to lose the picker without a choice: Escape, a click elsewhere and a change of
// the edited profile. Escape and the click go to the window rather than to an item, so they take
// the normal route of input.
TEST_F(MappingView, EscapeOrAClickOutsideClosesWithoutSaving) {
    ASSERT_TRUE(row("Single click", app));
    const Config before = controller().settings().config();
    openPicker();
    QTest::keyClick(&host->window, Qt::Key_Escape);
    ViewHost::settle();
    EXPECT_FALSE(host->item->property("picking").toBool());

    openPicker();
    QTest::mouseClick(&host->window, Qt::LeftButton, {}, {5, 5});
    ViewHost::settle();
    EXPECT_FALSE(host->item->property("picking").toBool());
    EXPECT_EQ(controller().settings().config(), before);

    // Another edited profile closes it too.
    openPicker();
    // The row follows the new profile too: it now shows the global one, so its globe disappears,
    // and the picker opened below edits "*".
    controller().window().setEditing(QStringLiteral("*"));
    ViewHost::settle();
    EXPECT_FALSE(host->item->property("picking").toBool());
    EXPECT_FALSE(globe());

    // A new picker starts afresh.
    openPicker();
    EXPECT_EQ(host->find(QStringLiteral("search"))->property("text").toString(), QString());
}

TEST_F(MappingView, AnotherButtonOrTriggerClosesThePopover) {
    // The settings page keeps its rows and gives them the newly selected button, as when a
    // button pressed during detection selects it while a picker is open.
    ASSERT_TRUE(row("Single click", app));
    openPicker();
    // This moves the row's key from "3/Single click" to "4/Single click" while the picker for the
    // old key is open.
    host->item->setProperty("button", 4);
    ViewHost::settle();
    EXPECT_FALSE(host->item->property("picking").toBool());
    // The loader must have dropped the picker, not just hidden it, so nothing is left that could
    // still save for the former button.
    EXPECT_FALSE(host->find(QStringLiteral("pickerLoader"))->property("item").value<QObject*>());

    openPicker();
    host->item->setProperty("trigger", QStringLiteral("Long press"));
    ViewHost::settle();
    EXPECT_FALSE(host->item->property("picking").toBool());

    // The row's own picker saves under the row's key.
    openPicker();
    ViewHost::press(host->find(QStringLiteral("disable")));
    EXPECT_EQ(rules(app).at("4/Long press"), Action::disabled());
    // With "4/Long press" present, a size of one shows that none of the row's earlier keys
    // received a rule.
    EXPECT_EQ(rules(app).size(), 1u);
}

TEST_F(MappingView, PopoverStaysInsideTheWindow) {
    // The popover is 454 high. With the row at 40 in a window of 800 it ends near 40 + 454 = 494
    // plus the button, so it goes below. At 600 it would end beyond 1054, but above there is room,
    // as 600 - 454 = 146. In the window of 520 with the row at 260 neither side has 454, so only
    // the window's bounds and the size are checked.
    const struct {
        int windowHeight;
        int rowY;
        bool above;  // room above the button and not below it
    } cases[] = {{800, 40, false}, {800, 600, true}, {520, 260, false}};
    for (const auto& c : cases) {
        host = std::make_unique<ViewHost>(controller());
        ASSERT_TRUE(host->load(QStringLiteral("import QtQuick\nimport Vostrel.App\n"
                                              // No room left of the row: above or below.
                                              "Item { Mapping { objectName: 'row'; x: 0; "
                                              "y: %1; width: 400 } }")
                                   .arg(c.rowY),
                               {}, {800, c.windowHeight}));
        // Hides the fixture's row() in this scope. The loaded root is a plain Item around the row,
        // so title(), tooltip() and openPicker(), which use the root's properties, do not fit
        // here.
        QQuickItem* row = host->find(QStringLiteral("row"));
        QQuickItem* push = host->find(QStringLiteral("mappingButton"));
        // Setting the property opens the popover just as a press on the button does.
        row->setProperty("picking", true);
        ViewHost::settle();
        // The popover is looked up as a plain QObject; its background is the item that is drawn,
        // so that is what can be measured in the scene.
        auto* panel = host->find<QObject>(QStringLiteral("popover"))
                          ->property("background")
                          .value<QQuickItem*>();
        ASSERT_TRUE(panel);
        // Both rectangles are taken to scene coordinates, because the popover and the button have
        // different parents.
        const QRectF drawn = panel->mapRectToScene(panel->boundingRect());
        const QRectF button = push->mapRectToScene(push->boundingRect());
        EXPECT_EQ(drawn.size(), QSizeF(316, 454)) << c.rowY;
        EXPECT_GE(drawn.top(), 0) << c.rowY;
        EXPECT_LE(drawn.bottom(), c.windowHeight) << c.rowY;
        if (c.windowHeight == 800) {
            // Where there is room the popover does not cover its button.
            EXPECT_EQ(drawn.bottom() <= button.top(), c.above) << c.rowY;
            EXPECT_EQ(drawn.top() >= button.bottom(), !c.above) << c.rowY;
        }
        // Destroys this view before the next pass. Assigning the new host alone would build the
        // next view while the old one still exists.
        host.reset();
    }
}

// Records twice: the first recording is ended by Escape and must leave the popover open, the
// second supplies the chord that is saved.
TEST_F(MappingView, RecordingInThePopoverSavesTheSequence) {
    ASSERT_TRUE(row("Click and hold", app));
    openPicker();
    ViewHost::press(host->find(QStringLiteral("record")));
    QQuickItem* capture = host->find(QStringLiteral("capture"));
    ASSERT_TRUE(capture);
    // Key presses reach the recorder only while it has the focus; this is also why the Escape
    // below goes to it and not to the popover.
    EXPECT_TRUE(capture->hasActiveFocus());
    // Esc ends the recording, not the popover.
    host->key(Qt::Key_Escape, {}, 9, QStringLiteral("\x1b"));
    EXPECT_TRUE(host->item->property("picking").toBool());
    EXPECT_FALSE(host->lookup(QStringLiteral("capture")));

    ViewHost::press(host->find(QStringLiteral("record")));
    // The press carries the code 45, yet the stored chord has 40, the same code as the first chord
    // of twoChords(). The recorder translates the key and maps Qt's Meta modifier to
    // Chord::command.
    host->key(Qt::Key_K, Qt::MetaModifier, 45, QStringLiteral("k"));
    EXPECT_EQ(host->find(QStringLiteral("sequence"))->property("text").toString(),
              QStringLiteral("Super+K"));
    ViewHost::press(host->find(QStringLiteral("saveKeys")));
    EXPECT_EQ(rules(app).at("3/Click and hold"), Action::keys({Chord{40, Chord::command, "⌘K"}}));
    EXPECT_EQ(title(), QStringLiteral("Super+K"));
}

TEST_F(MappingView, OpenPanelsStartWhereTheKindSays) {
    ASSERT_TRUE(row("Single click", app));
    openPicker();
    QQuickItem* picker =
        host->find(QStringLiteral("pickerLoader"))->property("item").value<QQuickItem*>();
    ASSERT_TRUE(picker);
    // Each kind opens the program's own dialog, which is cancelled here.
    const struct {
        const char* kind;
        // Where this is not empty, the dialog's object name is checked; otherwise a QFileDialog is
        // required and its mode compared. The mode of a named dialog is not compared.
        const char* dialog;
        QFileDialog::FileMode mode;
    } cases[] = {{"Application", "applicationChooser", QFileDialog::ExistingFile},
                 {"File", "", QFileDialog::ExistingFile},
                 {"Folder", "", QFileDialog::Directory}};
    for (const auto& c : cases) {
        // The callback writes to these two by reference, so it has to run before this pass ends.
        QString seen;
        std::optional<QFileDialog::FileMode> mode;
        // Scheduled before the dialog is opened, since a modal dialog can run its own event loop
        // and hold up the caller. The callback then fires inside that loop, looks at the dialog
        // and closes it.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            // A failure here leaves only the callback, not the test. The values above then stay
            // unset and the checks after the call fail as well.
            ASSERT_TRUE(dialog) << c.kind;
            seen = dialog->objectName();
            // The program's own dialog floats on a tiling desktop: its size is fixed.
            if (seen == QStringLiteral("applicationChooser")) {
                EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            }
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) mode = files->fileMode();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        // Functions written in QML with untyped parameters take QVariant arguments, so the kind is
        // wrapped in one for the call to match.
        QMetaObject::invokeMethod(picker, "file", Q_ARG(QVariant, QString::fromLatin1(c.kind)));
        ViewHost::settle();
        if (*c.dialog) {
            EXPECT_EQ(seen, QString::fromLatin1(c.dialog)) << c.kind;
        } else {
            ASSERT_TRUE(mode) << c.kind << " opened no file dialog";
            EXPECT_EQ(*mode, c.mode) << c.kind;
        }
        // Cancelled: nothing chosen, the picker stays.
        EXPECT_TRUE(host->item->property("picking").toBool()) << c.kind;
    }
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// The picker names what it edits and leaves the row in sight when there is room beside it.
TEST(MappingPicker, NamesItsSubjectAndLeavesTheRowInSight) {
    // No fixture here, so the profiles SetUp() adds are absent. The rig comes before the host so
    // that it outlives the view using its controller.
    ControllerRig rig;
    rig.running();
    ViewHost host(*rig.controller);
    ASSERT_TRUE(host.load(QStringLiteral("import QtQuick\nimport Vostrel.App\nItem {\n"
                                         "  Mapping { objectName: \"row\"; x: 420; y: 200; "
                                         "width: 380; button: 3; trigger: \"Long press\" }\n}"),
                          {}, {860, 580}))
        << host.errors.toStdString();
    QQuickItem* row = host.find(QStringLiteral("row"));
    ASSERT_TRUE(row);
    row->setProperty("picking", true);
    ViewHost::settle();
    QQuickItem* subject = host.find(QStringLiteral("pickerSubject"));
    ASSERT_TRUE(subject);
    // The subject counts buttons from one and the row from zero: button 3 is named "Button 4".
    EXPECT_EQ(subject->property("text").toString(), QStringLiteral("Button 4 · Long press"));
    QQuickItem* panel = host.find(QStringLiteral("pickerLoader"));
    ASSERT_TRUE(panel);
    const QRectF pickerArea = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    const QRectF rowArea = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
    EXPECT_FALSE(pickerArea.intersects(rowArea))
        << "picker " << pickerArea.x() << "," << pickerArea.y() << " " << pickerArea.width() << "x"
        << pickerArea.height();
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// The picker opens at the button that opened it, as on the Mouse page (rows on the right of a
// 860 x 580 window) and on Button Mappings (rows across it), high and low: dropped below or
// raised above the button where there is room, else beside it; never over the button, never
// beyond the window, and never far from the button.
TEST(MappingPicker, OpensBesideItsButton) {
    // A row at y 230 in a window of 580 has at most 350 below it and still expects "below". At y
    // 300 at most 280 remain, less than the 300 checked as the least height, so the picker goes
    // beside the button: the left has 420 free, the right only 860 - 820 = 40. In the last case
    // the left has just 20 and the right 860 - 420 = 440, hence "right".
    const struct {
        int x, y, width, windowHeight;
        const char* side;  // where the picker lies from the button
    } cases[] = {
        {420, 120, 400, 580, "below"}, {420, 230, 400, 580, "below"}, {420, 420, 400, 580, "above"},
        {420, 300, 400, 580, "left"},  {220, 60, 620, 580, "below"},  {220, 500, 620, 580, "above"},
        {20, 180, 400, 441, "right"},
    };
    for (const auto& c : cases) {
        ControllerRig rig;
        rig.running();
        ViewHost host(*rig.controller);
        ASSERT_TRUE(host.load(QStringLiteral("import QtQuick\nimport Vostrel.App\nItem {\n"
                                             "  Mapping { objectName: \"row\"; x: %1; y: %2; "
                                             "width: %3 }\n}")
                                  .arg(c.x)
                                  .arg(c.y)
                                  .arg(c.width),
                              {}, {860, c.windowHeight}))
            << host.errors.toStdString();
        host.find(QStringLiteral("row"))->setProperty("picking", true);
        ViewHost::settle();
        QQuickItem* panel = host.find(QStringLiteral("pickerLoader"));
        QQuickItem* push = host.find(QStringLiteral("mappingButton"));
        ASSERT_TRUE(panel && push);
        // Measures the loader's area inside the popover, not the popover's background as
        // PopoverStaysInsideTheWindow does.
        const QRectF picker = panel->mapRectToScene(panel->boundingRect());
        const QRectF button = push->mapRectToScene(push->boundingRect());
        const std::string where = std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_FALSE(picker.intersects(button)) << where;
        EXPECT_GE(picker.top(), 0) << where;
        EXPECT_LE(picker.bottom(), c.windowHeight) << where;
        EXPECT_GE(picker.left(), 0) << where;
        EXPECT_LE(picker.right(), 860) << where;
        // Keeps the picker from meeting the window's bounds merely by shrinking until it is of no
        // use.
        EXPECT_GE(picker.height(), 300) << where;
        const std::string side = c.side;
        // The distance between the facing edges on the expected side. It is negative if the picker
        // lies on another side or overlaps: a picker raised above the button gives picker.top() -
        // button.bottom() < 0 where "below" is expected. The lower bound thus proves the side and
        // the upper one the closeness.
        const qreal gap = side == "below"   ? picker.top() - button.bottom()
                          : side == "above" ? button.top() - picker.bottom()
                          : side == "left"  ? button.left() - picker.right()
                                            : picker.left() - button.right();
        EXPECT_GE(gap, 0) << where << " " << side;
        EXPECT_LE(gap, 10) << where << " " << side;
        if (side == "below" || side == "above") {
            // Lined up with the button's right edge.
            EXPECT_NEAR(picker.right(), button.right(), 1) << where;
        } else {
            // Beside the button the picker may shift up or down to stay in the window, but it has
            // to span the button's full height.
            EXPECT_LE(picker.top(), button.top()) << where;
            EXPECT_GE(picker.bottom(), button.bottom()) << where;
        }
    }
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// Return on the focused row opens its picker as Space does; after a choice the focus, with
// its ring, is back on the row.
TEST_F(MappingView, ReturnOpensThePickerAndTheChoiceReturnsTheFocus) {
    ASSERT_TRUE(row("Single click", app));
    QQuickItem* push = host->find(QStringLiteral("mappingButton"));
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        // The Tab reason matters: Qt Quick Controls sets visualFocus only for focus gained by
        // keyboard, and the ring depends on it.
        push->forceActiveFocus(Qt::TabFocusReason);
        ViewHost::settle();
        // The code 36 is the same for all three keys, so only the Qt key and the text tell them
        // apart.
        host->key(key, Qt::NoModifier, 36,
                  key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
        ASSERT_TRUE(host->item->property("picking").toBool()) << key;
        ViewHost::press(host->find(QStringLiteral("disable")));
        EXPECT_FALSE(host->item->property("picking").toBool()) << key;
        EXPECT_TRUE(push->hasActiveFocus()) << key;
        // Checked besides hasActiveFocus() because focus handed back for a reason other than the
        // keyboard would be active without showing the ring.
        EXPECT_TRUE(push->property("visualFocus").toBool()) << key;
    }
    EXPECT_EQ(rules(app).at("3/Single click"), Action::disabled());
}

}  // namespace
}  // namespace vostrel::testing
