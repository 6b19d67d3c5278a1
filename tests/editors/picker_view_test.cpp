/*
 * Exercises the action picker from opening to the choice it reports. The fixture's open() loads a
 * picker with a current action, an inherit flag and a button number, then finds its choices object
 * and puts a signal spy on it. Tests act by pressing named items, sending keys or invoking methods
 * on choices, and the resulting chosen signal carries a variant that is turned back into an Action
 * for comparison. Opening again replaces the view, the choices pointer and the spy together, so
 * items found earlier must not be used afterwards.
 */
#include <linux/input-event-codes.h>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/ui/editors/action_value.hpp"
#include "key_codes.hpp"
#include "model/presets.hpp"
#include "view_host.hpp"

namespace vostrel::testing {
namespace {

using ScrollDirection = Action::Scroll::Direction;

class PickerView : public ::testing::Test {
protected:
    // Only starts the controller; the tests open their own pickers, some of them several in a row.
    void SetUp() override { rig.running(); }

    // Returns void because the ASSERT macros leave the function with a plain return. A null
    // current means no action is set, and button -1 means no particular button is being edited.
    void open(const std::optional<Action>& current, bool inherit = true, int button = -1) {
        // The new host is built before the assignment destroys the old one, so two hosts exist for
        // a moment when a test reopens the picker.
        host = std::make_unique<ViewHost>(*rig.controller);
        ASSERT_TRUE(host->load(QStringLiteral("import Vostrel.App\nActionPicker {}"),
                               {{QStringLiteral("inherit"), inherit},
                                {QStringLiteral("current"), toVariant(current)},
                                {QStringLiteral("button"), button}}))
            << host->errors.toStdString();
        choices = host->item->property("choices").value<QObject*>();
        ASSERT_TRUE(choices);
        // The string form of the signal is needed because choices is known here only as a QObject,
        // with no class whose member could be named.
        chosen = std::make_unique<QSignalSpy>(choices, SIGNAL(chosen(QVariant)));
    }

    // The default argument is evaluated where find() is called, so the location handed on is the
    // line in the test and not this helper.
    QQuickItem* find(const QString& name,
                     std::source_location at = std::source_location::current()) {
        return host->find(name, at);
    }
    // Uses lookup because absence is a valid answer here. A missing item and a hidden one both
    // give false, so a misspelt name does too. An item scrolled out of sight still counts as
    // shown, since isVisible() does not consider clipping.
    bool shown(const QString& name) {
        QQuickItem* item = host->lookup(name);
        return item && item->isVisible();
    }
    void search(const char* text) {
        find(QStringLiteral("search"))->setProperty("text", QString::fromUtf8(text));
        ViewHost::settle();
    }
    // Expects exactly one choice so far. An empty result has two meanings: nothing was chosen,
    // which also records a failure, or the global setting was chosen.
    std::optional<Action> choice() {
        EXPECT_EQ(chosen->count(), 1);
        if (chosen->isEmpty()) return std::nullopt;
        return actionFrom(chosen->first().first());
    }
    int count() { return choices->property("count").toInt(); }

    ControllerRig rig;
    std::unique_ptr<ViewHost> host;
    QObject* choices = nullptr;
    std::unique_ptr<QSignalSpy> chosen;
};

TEST_F(PickerView, EmptySearchShowsEverySection) {
    open(std::nullopt);
    for (const char* name :
         {"systemHeader", "spacesHeader", "browserHeader", "fixed", "useGlobal", "open:Application",
          "open:File", "open:Folder", "address", "mouse", "group:Windows", "group:Media",
          "footnote"})
        EXPECT_TRUE(shown(QString::fromLatin1(name))) << name;
    EXPECT_EQ(find(QStringLiteral("record"))->property("text").toString(),
              QStringLiteral("Record Shortcut"));
    // With no chords there is no sequence to show, and the button reads "Record Shortcut"; once
    // there is a chord it reads "Add Shortcut".
    EXPECT_FALSE(shown(QStringLiteral("sequence")));
    EXPECT_EQ(find(QStringLiteral("search"))->property("placeholderText").toString(),
              QStringLiteral("Find an action"));
}

TEST_F(PickerView, UseGlobalOnlyWhenInheriting) {
    // Without inheritance there is no global action to fall back to, so that entry goes while the
    // original one stays.
    open(std::nullopt, false);
    EXPECT_FALSE(shown(QStringLiteral("useGlobal")));
    EXPECT_TRUE(shown(QStringLiteral("original")));
}

TEST_F(PickerView, SearchWindows) {
    open(std::nullopt);
    // Upper case on purpose of the check: the names below are written "Windows", so the match has
    // to ignore case.
    search("WINDOWS");
    for (const WindowShortcut& w : WindowShortcut::all())
        EXPECT_TRUE(shown(QStringLiteral("window:") + QString::fromUtf8(w.id.data()))) << w.id;
    EXPECT_TRUE(shown(QStringLiteral("direction:Previous desktop")));
    EXPECT_TRUE(shown(QStringLiteral("direction:Next desktop")));
    for (const char* name : {"browserHeader", "fixed", "open:Folder", "address", "group:Navigation",
                             "group:Productivity", "group:Media"})
        EXPECT_FALSE(shown(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(shown(QStringLiteral("group:Windows")));
    // The entry's own name does not contain the search word, so it has to be found by something
    // else, such as the group it belongs to.
    EXPECT_TRUE(shown(QStringLiteral("preset:Minimize")));
}

TEST_F(PickerView, SearchFolderShowsOnlyOpenFolder) {
    open(std::nullopt);
    // Filtering works on single entries and not on whole sections: of the three "open:" entries
    // one stays and two go.
    search("folder");
    EXPECT_TRUE(shown(QStringLiteral("open:Folder")));
    for (const char* name : {"systemHeader", "spacesHeader", "browserHeader", "fixed",
                             "open:Application", "open:File", "address", "group:Windows"})
        EXPECT_FALSE(shown(QString::fromLatin1(name))) << name;
}

TEST_F(PickerView, CheckmarkForTheShowDesktopChord) {
    const WindowShortcut& showDesktop = WindowShortcut::all()[2];
    // Ties the index 2 to its entry, so a reordered table fails here and not in the checkmark
    // loop.
    ASSERT_EQ(showDesktop.id, "Show desktop");
    // The current action is given as a bare chord rather than a preset, so the row has to be
    // recognised by comparing chords.
    open(Action::keys({showDesktop.chord()}));
    for (const WindowShortcut& w : WindowShortcut::all()) {
        QQuickItem* row = find(QStringLiteral("window:") + QString::fromUtf8(w.id.data()));
        ASSERT_TRUE(row);
        QQuickItem* mark = ViewHost::findIn<QQuickItem>(row, QStringLiteral("checkmark"));
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->isVisible(), w.id == "Show desktop") << w.id;
    }
}

TEST_F(PickerView, FifteenChordsAllowOneMoreSixteenHideBothWaysOfAdding) {
    // One short of the limit of 16, so a single addition reaches it.
    std::vector<Chord> chords(15, Chord{40, Chord::command, "⌘K"});
    open(Action::keys(chords));
    EXPECT_EQ(count(), 15);
    QQuickItem* record = find(QStringLiteral("record"));
    EXPECT_TRUE(record->isEnabled());
    EXPECT_EQ(record->property("text").toString(), QStringLiteral("Add Shortcut"));
    EXPECT_TRUE(shown(QStringLiteral("addSystem")));

    ViewHost::press(record);
    QQuickItem* capture = find(QStringLiteral("capture"));
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->hasActiveFocus());
    // The text is what Ctrl+L yields on a keyboard: L is the twelfth letter, hence 0x0c. The
    // chord's label therefore has to come from the key and not from this unprintable text.
    host->key(Qt::Key_L, Qt::ControlModifier, xKeyCode(KEY_L), QStringLiteral("\x0c"));
    EXPECT_EQ(count(), 16);
    EXPECT_FALSE(find(QStringLiteral("record"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("addSystem")));
    // Labels are stored with Mac symbols and shown with Linux names, so the stored "⌘K" appears as
    // "Super+K".
    EXPECT_TRUE(find(QStringLiteral("sequence"))
                    ->property("text")
                    .toString()
                    .endsWith(QStringLiteral("Super+K → Ctrl+L")));

    // Recording alone reports nothing; saving sends the whole sequence, with the new chord at its
    // end.
    ViewHost::press(find(QStringLiteral("saveKeys")));
    chords.push_back(Chord{37, Chord::control, "⌃L"});
    EXPECT_EQ(choice(), Action::keys(chords));
}

TEST_F(PickerView, SystemShortcutsJoinTheSequence) {
    open(std::nullopt);
    // Called by name because choices has no C++ type here. Index 2 goes before index 0, so the
    // text shows that the order of adding is kept and not the order of the table.
    QMetaObject::invokeMethod(choices, "addSystemShortcut", Q_ARG(int, 2));
    QMetaObject::invokeMethod(choices, "addSystemShortcut", Q_ARG(int, 0));
    ViewHost::settle();
    EXPECT_EQ(find(QStringLiteral("sequence"))->property("text").toString(),
              QStringLiteral("Show Desktop → Overview"));
    EXPECT_EQ(find(QStringLiteral("record"))->property("text").toString(),
              QStringLiteral("Add Shortcut"));
    // Adding to the sequence is not yet a choice; the signal waits for the sequence to be saved.
    EXPECT_EQ(chosen->count(), 0);
}

TEST_F(PickerView, SystemShortcutMenuAddsAndKeepsThePickerOpen) {
    open(std::nullopt);
    ViewHost::press(find(QStringLiteral("addSystem")));
    // Searched as a plain QObject, because a Qt Quick Controls menu is a popup and not an item.
    QObject* menu = ViewHost::findIn<QObject>(host->item, QStringLiteral("systemMenu"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->property("visible").toBool());
    EXPECT_EQ(menu->property("count").toInt(), 4);
    // Starts as null so that a call that fails is caught by the assertion below.
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 3));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->property("text").toString(), QStringLiteral("Previous Application"));
    QMetaObject::invokeMethod(item, "triggered");
    ViewHost::settle();
    EXPECT_EQ(find(QStringLiteral("sequence"))->property("text").toString(),
              QStringLiteral("Previous Application"));
    EXPECT_EQ(chosen->count(), 0);
}

TEST_F(PickerView, ClearWhileRecordingStopsAndEmpties) {
    open(Action::keys({Chord{40, Chord::command, "⌘K"}}));
    ViewHost::press(find(QStringLiteral("record")));
    EXPECT_TRUE(shown(QStringLiteral("capture")));
    ViewHost::press(find(QStringLiteral("clear")));
    EXPECT_FALSE(choices->property("recording").toBool());
    EXPECT_EQ(count(), 0);
    // Asks lookup directly, because the capture field must be gone altogether and not merely
    // hidden.
    EXPECT_FALSE(host->lookup(QStringLiteral("capture")));
    EXPECT_EQ(find(QStringLiteral("record"))->property("text").toString(),
              QStringLiteral("Record Shortcut"));
}

TEST_F(PickerView, RecordingEndedWithEscLeavesTheSequence) {
    open(Action::keys({Chord{40, Chord::command, "⌘K"}}));
    ViewHost::press(find(QStringLiteral("record")));
    // Escape ends the recording and is not itself recorded: the count stays at 1 and nothing is
    // chosen.
    host->key(Qt::Key_Escape, {}, xKeyCode(KEY_ESC), QStringLiteral("\x1b"));
    EXPECT_FALSE(choices->property("recording").toBool());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(chosen->count(), 0);
}

TEST_F(PickerView, SetOnlyForWebAddresses) {
    open(std::nullopt);
    QQuickItem* url = find(QStringLiteral("url"));
    QQuickItem* set = find(QStringLiteral("set"));
    const struct {
        const char* text;
        bool enabled;
    } cases[] = {{"", false},
                 {"ftp://example.com", false},
                 {"https://", false},
                 {"example.com", false},
                 {"HTTPS://Example.com/a", true},
                 {"http://localhost:8080", true}};
    for (const auto& c : cases) {
        // Sets the address on choices and expects the field to follow, which checks the direction
        // opposite to typing.
        choices->setProperty("url", QString::fromUtf8(c.text));
        ViewHost::settle();
        EXPECT_EQ(url->property("text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(set->isEnabled(), c.enabled) << c.text;
    }
    // Works on the address left by the last case, so that case has to stay a valid one.
    ViewHost::press(set);
    EXPECT_EQ(choice(), Action::open(*Url::parse("http://localhost:8080")));
}

TEST_F(PickerView, WebAddressPrefillsButAFileDoesNot) {
    open(Action::open(*Url::parse("https://example.com/docs")));
    EXPECT_EQ(find(QStringLiteral("url"))->property("text").toString(),
              QStringLiteral("https://example.com/docs"));
    // A file is an open action too, but its URL does not belong in the web address field, which
    // must be empty.
    open(Action::open(Url::file("/home/me/Plan.txt", false)));
    EXPECT_EQ(find(QStringLiteral("url"))->property("text").toString(), QString());
}

TEST_F(PickerView, ChosenFileIsAnOpenActionOnItsFileUrl) {
    open(std::nullopt);
    // Invoked directly with the result a file dialog would give, so no dialog takes part in the
    // test.
    QMetaObject::invokeMethod(choices, "chooseFile",
                              Q_ARG(QUrl, QUrl::fromLocalFile(QStringLiteral("/home/me/Plan.txt"))),
                              Q_ARG(bool, false));
    const std::optional<Action> action = choice();
    ASSERT_TRUE(action && action->as<Action::Open>());
    EXPECT_EQ(action->as<Action::Open>()->url.absolute(), "file:///home/me/Plan.txt");
    // The title leaves out both the folder and the extension: "/home/me/Plan.txt" becomes "Plan".
    EXPECT_EQ(action->title(), "Plan");
}

TEST_F(PickerView, ChosenFolderKeepsItsTrailingSlash) {
    open(std::nullopt);
    // The URL passed in has no trailing slash. The true flag marks it as a folder, and that is
    // what makes the result end in "Music/".
    QMetaObject::invokeMethod(choices, "chooseFile",
                              Q_ARG(QUrl, QUrl::fromLocalFile(QStringLiteral("/home/me/Music"))),
                              Q_ARG(bool, true));
    const std::optional<Action> action = choice();
    ASSERT_TRUE(action && action->as<Action::Open>());
    EXPECT_EQ(action->as<Action::Open>()->url.absolute(), "file:///home/me/Music/");
}

// What choosing an entry of a combo box does.
void activate(QQuickItem* combo, int index) {
    ASSERT_TRUE(combo);
    // Setting the index from code changes the entry but does not emit activated, which a combo box
    // sends only for a user's choice, so the signal is emitted separately.
    combo->setProperty("currentIndex", index);
    QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, index));
    ViewHost::settle();
}

TEST_F(PickerView, ClickAButtonIsTheMiddleOneUnlessAnotherIsChosen) {
    // Button 4 is being edited, yet the combo box starts at the middle click. The index of an
    // entry is its button number and the label counts from one, so index 3 reads "Button 4".
    open(std::nullopt, true, 4);
    EXPECT_EQ(find(QStringLiteral("clickButton"))->property("currentText").toString(),
              QStringLiteral("Middle click"));
    ViewHost::press(find(QStringLiteral("chooseClick")));
    EXPECT_EQ(choice(), Action::click(2));

    open(std::nullopt, true, 4);
    activate(find(QStringLiteral("clickButton")), 3);
    EXPECT_EQ(find(QStringLiteral("clickButton"))->property("currentText").toString(),
              QStringLiteral("Button 4"));
    ViewHost::press(find(QStringLiteral("chooseClick")));
    EXPECT_EQ(choice(), Action::click(3));
}

TEST_F(PickerView, AButtonMayNotClickItself) {
    open(std::nullopt, true, 4);
    EXPECT_FALSE(shown(QStringLiteral("clickRefusal")));
    activate(find(QStringLiteral("clickButton")), 4);
    EXPECT_TRUE(shown(QStringLiteral("clickRefusal")));
    EXPECT_EQ(find(QStringLiteral("clickRefusal"))->property("text").toString(),
              QStringLiteral("A button can’t click itself."));
    EXPECT_FALSE(find(QStringLiteral("chooseClick"))->isEnabled());
    // Calls past the disabled button to check that choices refuses by itself and does not rely on
    // the view.
    QMetaObject::invokeMethod(choices, "chooseClick");
    EXPECT_EQ(chosen->count(), 0);
    // Another button lifts the refusal.
    activate(find(QStringLiteral("clickButton")), 1);
    EXPECT_FALSE(shown(QStringLiteral("clickRefusal")));
    ViewHost::press(find(QStringLiteral("chooseClick")));
    EXPECT_EQ(choice(), Action::click(1));
}

TEST_F(PickerView, ScrollTakesTheDirectionAndTheNotches) {
    open(std::nullopt);
    QQuickItem* notches = find(QStringLiteral("notches"));
    ASSERT_TRUE(notches);
    EXPECT_EQ(notches->property("value").toInt(), 1);
    EXPECT_EQ(notches->property("to").toInt(), 20);
    activate(find(QStringLiteral("scrollDirection")), 2);
    notches->setProperty("value", 3);
    // A spin box emits valueModified only for a user's change, so it has to be sent by hand after
    // the value is set from code.
    QMetaObject::invokeMethod(notches, "valueModified");
    ViewHost::settle();
    ViewHost::press(find(QStringLiteral("chooseScroll")));
    EXPECT_EQ(choice(), Action::scroll(ScrollDirection::left, 3));
}

TEST_F(PickerView, ClickAndScrollPrefillFromTheCurrentAction) {
    open(Action::scroll(ScrollDirection::up, 5));
    EXPECT_EQ(find(QStringLiteral("scrollDirection"))->property("currentText").toString(),
              QStringLiteral("Up"));
    EXPECT_EQ(find(QStringLiteral("notches"))->property("value").toInt(), 5);
    // Pressed without touching anything, so the prefilled direction and count must give back the
    // same action.
    ViewHost::press(find(QStringLiteral("chooseScroll")));
    EXPECT_EQ(choice(), Action::scroll(ScrollDirection::up, 5));

    open(Action::click(1));
    EXPECT_EQ(find(QStringLiteral("clickButton"))->property("currentText").toString(),
              QStringLiteral("Secondary click"));
}

TEST_F(PickerView, SearchFindsTheMouseActions) {
    // Some of these words belong to clicking and some to scrolling, and a match on either has to
    // keep the whole mouse section.
    for (const char* text : {"scroll", "Middle", "click a", "wheel"}) {
        open(std::nullopt);
        search(text);
        EXPECT_TRUE(shown(QStringLiteral("mouse"))) << text;
    }
    open(std::nullopt);
    search("windows");
    EXPECT_FALSE(shown(QStringLiteral("mouse")));
}

TEST_F(PickerView, FixedChoices) {
    // The first case expects an empty action, since using the global setting means having none of
    // its own. The spaces and window rows give presets under their own names, not bare chords.
    const struct {
        const char* button;
        std::optional<Action> action;
    } cases[] = {{"useGlobal", std::nullopt},
                 {"original", Action::native()},
                 {"disable", Action::disabled()},
                 {"browser:Back", Action::preset("Back")},
                 {"browser:Forward", Action::preset("Forward")},
                 {"direction:Previous desktop", Action::preset("Previous desktop")},
                 {"window:Mission Control", Action::preset("Mission Control")},
                 {"preset:Copy", Action::preset("Copy")}};
    for (const auto& c : cases) {
        open(std::nullopt);
        ViewHost::press(find(QString::fromUtf8(c.button)));
        // Fatal because first() below must not be called on an empty list. It also tells a chosen
        // empty action from no choice at all, which the comparison alone could not.
        ASSERT_EQ(chosen->count(), 1) << c.button;
        EXPECT_EQ(actionFrom(chosen->first().first()), c.action) << c.button;
    }
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// The picker from the keyboard: the search has the focus at once, typing filters, Down moves
// the highlight, Return chooses it; a search that matches nothing says so.
TEST_F(PickerView, TypeThenReturnChoosesTheHighlightedEntry) {
    open(std::nullopt);
    QQuickItem* field = find(QStringLiteral("search"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    // Key codes are counted from Key_A, so 't' is 19 further on and gives Key_T. This holds for
    // the letters a to z only.
    for (const QChar c : QStringLiteral("tab"))
        host->key(Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, 0, QString(c));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("tab"));
    // "Previous Application" (its chord is Super+Tab), then "Next tab", "Previous tab", ...
    EXPECT_EQ(choices->property("highlighted").toString(), QStringLiteral("Previous application"));
    // Two steps down and one up leave the highlight one below where it started, on the second
    // match.
    host->key(Qt::Key_Down, Qt::NoModifier, 0);
    host->key(Qt::Key_Down, Qt::NoModifier, 0);
    host->key(Qt::Key_Up, Qt::NoModifier, 0);
    EXPECT_EQ(choices->property("highlighted").toString(), QStringLiteral("Next tab"));
    host->key(Qt::Key_Return, Qt::NoModifier, 0, QStringLiteral("\r"));
    EXPECT_EQ(choice(), Action::preset("Next tab"));
}

TEST_F(PickerView, ASearchMatchingNothingSaysSo) {
    open(std::nullopt);
    EXPECT_FALSE(shown(QStringLiteral("noMatch")));
    search("zzzz");
    EXPECT_TRUE(shown(QStringLiteral("noMatch")));
    EXPECT_EQ(find(QStringLiteral("noMatch"))->property("text").toString(),
              QStringLiteral("No matching action"));
    // The message takes the place of the list: "scroll" is the view that holds the entries.
    EXPECT_FALSE(shown(QStringLiteral("scroll")));
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// A disabled button looks disabled on every palette, not only by the style's grey text.
TEST_F(PickerView, DisabledButtonsLookDisabled) {
    open(std::nullopt);
    QQuickItem* set = find(QStringLiteral("set"));
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->isEnabled());
    // The opacity is checked as well as the enabled flag, so the button has to fade by itself
    // whatever colours the palette gives.
    EXPECT_LT(set->opacity(), 0.6);
    search("https");
    find(QStringLiteral("url"))->setProperty("text", QStringLiteral("https://example.com"));
    // Setting text from code does not emit textEdited, as typing would. Emitting it passes the
    // address on, after which the button found earlier must become enabled.
    QMetaObject::invokeMethod(find(QStringLiteral("url")), "textEdited");
    ViewHost::settle();
    EXPECT_TRUE(set->isEnabled());
    EXPECT_DOUBLE_EQ(set->opacity(), 1.0);
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// One notch of the wheel moves the list by a few lines, never by whole sections.
TEST_F(PickerView, AWheelNotchMovesAFewLines) {
    open(std::nullopt);
    QQuickItem* scroll = find(QStringLiteral("scroll"));
    ASSERT_TRUE(scroll);
    // The scroll view's content item is the flickable, and that is where contentY, the scroll
    // position, is kept.
    auto* flick = scroll->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flick);
    const QPointF at = scroll->mapToScene(QPointF(scroll->width() / 2, scroll->height() / 2));
    const auto notch = [&] {
        // An angle delta of 120 is one notch, and the minus sign scrolls down, so contentY grows.
        // The pixel delta is left empty so that the angle decides the distance.
        QWheelEvent wheel(at, host->window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&host->window, &wheel);
        ViewHost::settle();
    };
    // Measures from where the list stands now, so the test does not depend on its starting at 0.
    const qreal before = flick->property("contentY").toReal();
    notch();
    const qreal moved = flick->property("contentY").toReal() - before;
    EXPECT_GT(moved, 20);
    EXPECT_LT(moved, 80);
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// The picker opens on the current action: highlighted, so Return keeps it, and scrolled to.
// Without a preset current, nothing is highlighted and Return chooses nothing.
TEST_F(PickerView, OpensHighlightingAndShowingTheCurrentAction) {
    // A null entry skips the position check. The chord case has no preset of its own, yet the
    // matching window shortcut is expected to be highlighted by its id.
    const struct {
        std::optional<Action> current;
        std::string highlighted;
        const char* entry;
    } cases[] = {
        {Action::preset("Next tab"), "Next tab", "preset:Next tab"},
        {Action::preset("Mute"), "Mute", "preset:Mute"},
        {Action::preset("Back"), "Back", "browser:Back"},
        {Action::keys({WindowShortcut::all().back().chord()}),
         std::string(WindowShortcut::all().back().id), nullptr},
        {Action::native(), "", nullptr},
        {std::nullopt, "", nullptr},
    };
    for (const auto& c : cases) {
        open(c.current);
        ViewHost::settle();
        EXPECT_EQ(choices->property("highlighted").toString(),
                  QString::fromStdString(c.highlighted))
            << c.highlighted;
        if (c.entry) {
            QQuickItem* entry = find(QString::fromUtf8(c.entry));
            QQuickItem* flick =
                find(QStringLiteral("scroll"))->property("contentItem").value<QQuickItem*>();
            ASSERT_TRUE(entry && flick) << c.entry;
            // Mapped into the flickable, whose own rectangle is the visible part of the list, so a
            // top of at least 0 and a bottom within its height mean the whole entry can be seen.
            const QRectF place = entry->mapRectToItem(flick, entry->boundingRect());
            EXPECT_GE(place.top(), 0) << c.entry;
            EXPECT_LE(place.bottom(), flick->height()) << c.entry;
        }
        host->key(Qt::Key_Return, Qt::NoModifier, 36, QStringLiteral("\r"));
        if (!c.highlighted.empty()) {
            // A current preset comes back unchanged. A current chord comes back as the preset
            // named by the highlighted entry, so the kind of action changes while the shortcut it
            // stands for does not.
            EXPECT_EQ(choice(),
                      c.current ? (c.current->is<Action::Preset>() ? *c.current
                                                                   : Action::preset(c.highlighted))
                                : Action{})
                << c.highlighted;
        } else {
            EXPECT_EQ(chosen->count(), 0);
        }
        // Destroys this view before the next is built, as open() alone would let them overlap.
        // Until that next open(), choices points to nothing usable.
        host.reset();
    }
}

}  // namespace
}  // namespace vostrel::testing
