#pragma once

#include <QObject>
#include <QString>

namespace vostrel {

// What the settings window shows: whether it is on screen, its page, the walkthrough's step,
// the selected button, the profile being edited and the message line. Main thread only.
class WindowState : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString editing READ editing WRITE setEditing NOTIFY editingChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QString message() const { return message_; }
    [[nodiscard]] int step() const { return step_; }
    [[nodiscard]] bool showing() const { return showing_; }
    [[nodiscard]] QString page() const { return page_; }
    [[nodiscard]] int selected() const { return selected_; }
    [[nodiscard]] QString editing() const { return editing_; }

public Q_SLOTS:
    void setMessage(const QString& value);
    // Clears the message if it is still `text`: a notice that no longer holds.
    void withdraw(const QString& text);
    void setStep(int value);
    // Announces the value every time, also an equal one: the engine is told again.
    void setShowing(bool value);
    void setPage(const QString& value);
    void setSelected(int value);
    void setEditing(const QString& value);
    // Back to the first step, the mouse page, the global profile and the first side button.
    void reset();

Q_SIGNALS:
    void messageChanged();
    // Each non-empty text given to `message`, even when it equals the one already there.
    void messagePosted(const QString& text);
    void stepChanged();
    void showingChanged();
    // Every setShowing, changed or not.
    void shown(bool value);
    void pageChanged();
    void selectedChanged();
    void editingChanged();

private:
    QString message_;
    int step_ = 0;
    bool showing_ = false;
    QString page_ = QStringLiteral("Mouse");
    int selected_ = 3;
    QString editing_ = QStringLiteral("*");
};

}  // namespace vostrel
