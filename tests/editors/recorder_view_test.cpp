/*
 * Drives the recorder with synthetic key events and checks what its capture item reports. The
 * fixture loads a small QML scene and spies on two signals: finished, which carries a chord or an
 * invalid QVariant for none, and refused, for a key that was not accepted. A test sends keys or
 * moves the focus through the ViewHost, which runs the event queue after each key, then counts
 * emissions and reads the first result. Focus changes made directly need a settle() before the
 * count means anything.
 */
#include <linux/input-event-codes.h>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ui/editors/action_value.hpp"
#include "key_codes.hpp"
#include "view_host.hpp"

namespace vostrel::testing {
namespace {

// The recorder beside another focusable field and a window shortcut on Ctrl+K.
const char* const scene = R"(
import QtQuick
import QtQuick.Controls
import Vostrel.App
Item {
    id: root
    width: 320; height: 120
    property int shortcuts: 0
    Shortcut { sequence: "Ctrl+K"; onActivated: root.shortcuts += 1 }
    Button { objectName: "other"; y: 60; text: "Elsewhere" }
    Recorder { objectName: "recorder"; width: 200 }
}
)";

// Members are destroyed in reverse order, so the spies and the view go before the rig whose
// controller the view uses. Keep rig declared ahead of host.
class RecorderView : public ::testing::Test {
protected:
    void SetUp() override {
        rig.running();
        host = std::make_unique<ViewHost>(*rig.controller);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // capture without a null check.
        ASSERT_TRUE(host->load(QString::fromUtf8(scene))) << host->errors.toStdString();
        capture = host->find(QStringLiteral("capture"));
        ASSERT_TRUE(capture);
        // The string form looks the signals up at run time, because QQuickItem, the static type of
        // capture, declares neither of them.
        finished = std::make_unique<QSignalSpy>(capture, SIGNAL(finished(QVariant)));
        refused = std::make_unique<QSignalSpy>(capture, SIGNAL(refused()));
    }

    QString text() { return capture->property("text").toString(); }
    // The one result so far: a chord, or nothing for "none".
    std::optional<Chord> result() {
        // EXPECT, because ASSERT needs a function returning void. The run goes on after a failure,
        // hence the check for an empty spy before first().
        EXPECT_EQ(finished->count(), 1);
        if (finished->isEmpty()) return std::nullopt;
        return chordFrom(finished->first().first());
    }

    ControllerRig rig;
    std::unique_ptr<ViewHost> host;
    QQuickItem* capture = nullptr;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> refused;
};

TEST_F(RecorderView, TakesTheFocusWhenItAppears) {
    EXPECT_TRUE(capture->hasActiveFocus());
    EXPECT_EQ(text(), QStringLiteral("Press keys · Esc cancels"));
    EXPECT_EQ(host->find(QStringLiteral("recorderText"))->property("text").toString(), text());
}

TEST_F(RecorderView, BareLetterIsRefusedThenRecordedWithAModifier) {
    host->key(Qt::Key_K, {}, xKeyCode(KEY_K), QStringLiteral("k"));
    EXPECT_EQ(text(), QStringLiteral("Add a modifier or press Esc"));
    EXPECT_EQ(refused->count(), 1);
    EXPECT_EQ(finished->count(), 0);
    EXPECT_TRUE(capture->hasActiveFocus());

    // Ctrl+K arrives with the control character 0x0b as its text (K is the eleventh letter), yet
    // the name must read "⌃K", so that text must not end up in it.
    host->key(Qt::Key_K, Qt::ControlModifier, xKeyCode(KEY_K), QStringLiteral("\x0b"));
    const std::optional<Chord> chord = result();
    ASSERT_TRUE(chord);
    EXPECT_EQ(*chord, (Chord{40, Chord::control, "⌃K"}));
}

TEST_F(RecorderView, FunctionKeyAlone) {
    host->key(Qt::Key_F5, {}, xKeyCode(KEY_F5));
    const std::optional<Chord> chord = result();
    ASSERT_TRUE(chord);
    EXPECT_EQ(*chord, (Chord{96, 0, "F5"}));
}

TEST_F(RecorderView, EscFinishesWithNoneAndLaterKeysDoNothing) {
    host->key(Qt::Key_Escape, {}, xKeyCode(KEY_ESC), QStringLiteral("\x1b"));
    ASSERT_EQ(finished->count(), 1);
    EXPECT_FALSE(finished->first().first().isValid());
    // Meta+K would be recorded by a fresh recorder; here the count must stay at 1.
    host->key(Qt::Key_K, Qt::MetaModifier, xKeyCode(KEY_K), QStringLiteral("k"));
    host->key(Qt::Key_Escape, {}, xKeyCode(KEY_ESC), QStringLiteral("\x1b"));
    EXPECT_EQ(finished->count(), 1);
    EXPECT_TRUE(capture->property("done").toBool());
}

TEST_F(RecorderView, LosingTheFocusFinishesWithNoneOnce) {
    host->find(QStringLiteral("other"))->forceActiveFocus();
    // Reported after the focus change, not inside it.
    EXPECT_EQ(finished->count(), 0);
    ViewHost::settle();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_FALSE(finished->first().first().isValid());
    // Neither getting the focus back, nor a valid chord, nor losing the focus again may produce a
    // second result.
    capture->forceActiveFocus();
    host->key(Qt::Key_K, Qt::ControlModifier, xKeyCode(KEY_K));
    host->find(QStringLiteral("other"))->forceActiveFocus();
    ViewHost::settle();
    EXPECT_EQ(finished->count(), 1);
}

TEST_F(RecorderView, ClickingElsewhereInTheWindowFinishesWithNone) {
    QQuickItem* other = host->find(QStringLiteral("other"));
    // mouseClick takes window coordinates, while the button sits at y 60 in the scene, so its
    // centre is mapped first.
    const QPointF centre = other->mapToScene(QPointF(other->width() / 2, other->height() / 2));
    QTest::mouseClick(&host->window, Qt::LeftButton, {}, centre.toPoint());
    ViewHost::settle();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_FALSE(finished->first().first().isValid());
    host->key(Qt::Key_K, Qt::MetaModifier, xKeyCode(KEY_K), QStringLiteral("k"));
    EXPECT_EQ(finished->count(), 1);
}

TEST_F(RecorderView, KeyRepeatsAreIgnored) {
    // The last argument marks the event as an auto-repeat. As first presses, the bare K would be
    // refused and Ctrl+K recorded.
    host->key(Qt::Key_K, {}, xKeyCode(KEY_K), QStringLiteral("k"), true);
    host->key(Qt::Key_K, Qt::ControlModifier, xKeyCode(KEY_K), QString(), true);
    EXPECT_EQ(refused->count(), 0);
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(text(), QStringLiteral("Press keys · Esc cancels"));
}

TEST_F(RecorderView, ModifierKeysAloneWaitForTheKey) {
    host->key(Qt::Key_Control, Qt::ControlModifier, xKeyCode(KEY_LEFTCTRL));
    host->key(Qt::Key_Super_L, Qt::MetaModifier, xKeyCode(KEY_LEFTMETA));
    EXPECT_EQ(refused->count(), 0);
    EXPECT_EQ(finished->count(), 0);
    // The modifiers come from this event's own flags: Control was pressed and released earlier and
    // must leave no trace in "⌘K".
    host->key(Qt::Key_K, Qt::MetaModifier, xKeyCode(KEY_K), QStringLiteral("k"));
    const std::optional<Chord> chord = result();
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->name, "⌘K");
}

TEST_F(RecorderView, WindowShortcutsReachTheRecorderInstead) {
    // As the platform delivers a key: shortcuts get their chance first, the press follows
    // unless one of them took it.
    const auto type = [&] {
        // False means that no shortcut took the key, as when the focused item accepts the override
        // event. Only then is the ordinary press sent.
        const bool taken =
            qt_sendShortcutOverrideEvent(&host->window, 0, Qt::Key_K, Qt::ControlModifier);
        if (!taken)
            host->key(Qt::Key_K, Qt::ControlModifier, xKeyCode(KEY_K), QStringLiteral("\x0b"));
        ViewHost::settle();
    };
    type();
    EXPECT_EQ(host->item->property("shortcuts").toInt(), 0);
    const std::optional<Chord> chord = result();
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->name, "⌃K");

    // Elsewhere the shortcut works as usual.
    host->find(QStringLiteral("other"))->forceActiveFocus();
    ViewHost::settle();
    type();
    EXPECT_EQ(host->item->property("shortcuts").toInt(), 1);
}

}  // namespace
}  // namespace vostrel::testing
