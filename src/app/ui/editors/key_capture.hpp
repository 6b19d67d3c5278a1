#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>
#include <QString>
#include <QVariant>

namespace vostrel {

// The recorder's focus target: it takes the keyboard focus when placed in a window, waits for
// one key combination and reports it, or nothing, exactly once through `finished`.
class KeyCapture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // "Press keys · Esc cancels", or after a refused key "Add a modifier or press Esc".
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // True once the result has been reported; the capture is inert from then on.
    Q_PROPERTY(bool done READ done NOTIFY finished)

public:
    explicit KeyCapture(QQuickItem* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] bool done() const { return done_; }

signals:
    void textChanged();
    // The recorded chord, or undefined after Esc or a loss of focus.
    void finished(const QVariant& chord);
    // A key that makes no chord was pressed; the system beep has sounded.
    void refused();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void finish(const QVariant& chord);
    void requestFocus();

    QString text_;
    bool done_ = false;
    bool focusRequested_ = false;
};

}  // namespace vostrel
