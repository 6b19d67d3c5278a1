#include "app/ui/editors/key_capture.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>

#include "app/ui/editors/action_value.hpp"
#include "app/ui/editors/key_chord.hpp"

namespace vostrel {

namespace {

QString waitingText() {
    return QCoreApplication::translate("Recorder", "Press keys · Esc cancels");
}
QString refusedText() {
    return QCoreApplication::translate("Recorder", "Add a modifier or press Esc");
}

void beep() {
    // The alert sound is a widgets service; without a QApplication there is nothing to sound.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

KeyPress pressOf(const QKeyEvent& event) {
    return KeyPress{event.nativeScanCode(), event.modifiers(), event.key(), event.text(),
                    event.isAutoRepeat()};
}

}  // namespace

KeyCapture::KeyCapture(QQuickItem* parent) : QQuickItem(parent), text_(waitingText()) {
    setFlag(ItemIsFocusScope, false);
    setFlag(ItemAcceptsInputMethod, false);
    setActiveFocusOnTab(true);
}

void KeyCapture::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window) requestFocus();
}

void KeyCapture::requestFocus() {
    if (focusRequested_) return;
    focusRequested_ = true;
    // Asked for after the item is in place, the way a window makes a control first responder.
    QPointer<KeyCapture> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && !self->done_) self->forceActiveFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool KeyCapture::event(QEvent* event) {
    // Shortcuts of the window (Ctrl or Super combinations above all) come here as key presses
    // while the capture has the focus.
    if (event->type() == QEvent::ShortcutOverride && hasActiveFocus()) {
        event->accept();
        return true;
    }
    return QQuickItem::event(event);
}

void KeyCapture::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (done_) return;
    const KeyVerdict verdict = interpret(pressOf(*event));
    switch (verdict.outcome) {
        case KeyOutcome::ignore:
            return;
        case KeyOutcome::cancel:
            finish(QVariant());
            return;
        case KeyOutcome::refuse:
            if (text_ != refusedText()) {
                text_ = refusedText();
                emit textChanged();
            }
            beep();
            emit refused();
            return;
        case KeyOutcome::record:
            finish(QVariant::fromValue(*verdict.chord));
            return;
    }
}

void KeyCapture::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    // The window going to the background keeps the focus where it is, as on return.
    if (done_ || !focusRequested_ || event->reason() == Qt::ActiveWindowFocusReason) return;
    // Over from now on, but reported later, never from inside the focus change itself.
    done_ = true;
    QPointer<KeyCapture> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) emit self->finished(QVariant());
        },
        Qt::QueuedConnection);
}

void KeyCapture::finish(const QVariant& chord) {
    if (done_) return;
    done_ = true;
    emit finished(chord);
}

}  // namespace vostrel
