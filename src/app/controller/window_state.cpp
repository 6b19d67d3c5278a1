/*
 * Keeps the settings window's state behind setters that store through assign and emit a change
 * signal when it returns true. setMessage and setShowing also send a second signal that does not
 * depend on a change. withdraw and reset go through the same setters, so bound views follow them
 * too.
 */
#include "app/controller/window_state.hpp"

#include "app/controller/assign.hpp"
#include "model/config.hpp"

namespace vostrel {

void WindowState::setMessage(const QString& value) {
    // Every notice counts, also one that repeats the message still waiting for its alert.
    if (!value.isEmpty()) emit messagePosted(value);
    if (assign(message_, value)) emit messageChanged();
}

void WindowState::withdraw(const QString& text) {
    // A newer message that differs from the text stays; the empty value clears without being
    // posted as a notice.
    if (!text.isEmpty() && message_ == text) setMessage({});
}

void WindowState::setStep(int value) {
    if (assign(step_, value)) emit stepChanged();
}

void WindowState::setShowing(bool value) {
    if (assign(showing_, value)) emit showingChanged();
    emit shown(value);
}

void WindowState::setPage(const QString& value) {
    if (assign(page_, value)) emit pageChanged();
}

void WindowState::setSelected(int value) {
    if (assign(selected_, value)) emit selectedChanged();
}

void WindowState::setEditing(const QString& value) {
    if (assign(editing_, value)) emit editingChanged();
}

void WindowState::reset() {
    setStep(0);
    setPage(QStringLiteral("Mouse"));
    setEditing(QString::fromUtf8(globalProfileKey.data(),
                                 static_cast<qsizetype>(globalProfileKey.size())));
    setSelected(3);
}

}  // namespace vostrel
