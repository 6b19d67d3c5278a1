#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/scheduler.hpp"

namespace vostrel {

class Settings;
class WindowState;

// Button detection: the buttons the engine reports pressed and seen, the detection line, the
// thumb buttons the walkthrough finds; and the desktop-switch diagnostic. Main thread only.
class Detection : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString spaceDiagnostic READ spaceDiagnostic NOTIFY spaceDiagnosticChanged)
    Q_PROPERTY(QString diagnostic READ diagnostic NOTIFY diagnosticChanged)
    Q_PROPERTY(QList<int> found READ found WRITE setFound NOTIFY foundChanged)
    Q_PROPERTY(bool detecting READ detecting WRITE setDetecting NOTIFY detectingChanged)
    Q_PROPERTY(QList<int> pressed READ pressed NOTIFY pressedChanged)
    Q_PROPERTY(QList<int> seen READ seen NOTIFY seenChanged)
    Q_PROPERTY(QList<int> buttons READ buttons NOTIFY buttonsChanged)
    Q_PROPERTY(int dragButton READ dragButton NOTIFY dragChanged)
    Q_PROPERTY(QString dragDirection READ dragDirection NOTIFY dragChanged)

public:
    // How the detection line names a button: as the engine's input back end numbers it.
    enum class ButtonNaming { x11, evdev };

    // All three must outlive this object.
    Detection(Scheduler& scheduler, WindowState& window, const Settings& settings,
              QObject* parent = nullptr);
    ~Detection() override;

    [[nodiscard]] QString spaceDiagnostic() const { return spaceDiagnostic_; }
    [[nodiscard]] std::optional<std::string> pendingSpace() const { return pendingSpace_; }
    [[nodiscard]] QString diagnostic() const { return diagnostic_; }
    [[nodiscard]] QList<int> found() const { return found_; }
    void setFound(const QList<int>& value);
    [[nodiscard]] bool detecting() const { return detecting_; }
    // Runs the detection change action every time.
    void setDetecting(bool value);
    void setButtonNaming(ButtonNaming value);
    [[nodiscard]] QList<int> pressed() const;
    [[nodiscard]] QList<int> seen() const;
    // Ascending, without repeats: seen, the side buttons and every rule key's button.
    [[nodiscard]] QList<int> buttons() const { return buttons_; }
    // The button whose drag detection last heard, -1 when none; kept until the next press or
    // the end of detection, so the drawing can show it.
    [[nodiscard]] int dragButton() const { return dragButton_; }
    // Its direction as stored ("Drag left"), empty when none.
    [[nodiscard]] QString dragDirection() const { return dragDirection_; }

public Q_SLOTS:
    // The engine reports a press or release.
    void button(std::int64_t number, bool down);
    // The engine reports that a held button was dragged, `direction` one of the drags' stored
    // names. Anything else, or outside detection, changes nothing.
    void dragged(std::int64_t number, const QString& direction);
    // Nothing is held any more as far as the window knows.
    void clearPressed();
    // The engine sent a desktop switch; the desktop reported a switch.
    void spaceRequested(int code);
    void spaceChanged();
    // Reset Settings: nothing found, detection off.
    void reset();
    // The seen buttons or the configuration changed what buttons are offered.
    void updateButtons();
    // The walkthrough's step changed.
    void stepChanged();

Q_SIGNALS:
    void spaceDiagnosticChanged();
    void diagnosticChanged();
    void foundChanged();
    void detectingChanged();
    // Every setDetecting, changed or not: the engine is told each time.
    void detectingSet(bool value);
    void pressedChanged();
    void seenChanged();
    void buttonsChanged();
    void dragChanged();

private:
    [[nodiscard]] QString inputName(int number) const;
    void setDiagnostic(const QString& value);
    void setSpaceDiagnostic(const QString& value);
    void setPressed(std::set<int> value);
    void setSeen(std::set<int> value);
    void setDrag(int button, const QString& direction);

    Scheduler& scheduler_;
    WindowState& window_;
    const Settings& settings_;
    // Lets the diagnostic's timer find out that detection is gone.
    std::shared_ptr<Detection*> self_;
    QString spaceDiagnostic_;
    std::optional<std::string> pendingSpace_;
    unsigned spaceRequests_ = 0;
    static constexpr const char* idleDiagnostic = "Press a button to identify it.";
    QString diagnostic_ = QString::fromLatin1(idleDiagnostic);
    // The buttons pressed since the walkthrough's step last changed: a release without its
    // press there (the click on Continue) says nothing.
    std::set<int> heard_;
    QList<int> found_;
    bool detecting_ = false;
    ButtonNaming naming_ = ButtonNaming::x11;
    std::set<int> pressed_;
    std::set<int> seen_{0, 1, 2, 3, 4};
    QList<int> buttons_;
    int dragButton_ = -1;
    QString dragDirection_;
};

}  // namespace vostrel
