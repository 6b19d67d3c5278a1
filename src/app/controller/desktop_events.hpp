#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace vostrel {

class DesktopSession;
class Devices;
class SleepWake;

// What the desktop reports that concerns the engine: the mice plugged in, sleep and wake, a
// workspace switch and an application coming to the front. Main thread only.
class DesktopEvents : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString device READ device NOTIFY deviceChanged)

public:
    // All three must outlive this object.
    DesktopEvents(Devices& devices, DesktopSession& workspace, SleepWake& power,
                  QObject* parent = nullptr);
    ~DesktopEvents() override;

    // The mice line: their names, or why there are none.
    [[nodiscard]] QString device() const { return device_; }

    // The mice are watched first, so the line is known before the engine starts; the workspace
    // and sleep after it, so their notices find it started.
    void watchMice();
    void watchSession();
    void stopMice();
    void stopSession();

Q_SIGNALS:
    void deviceChanged();
    // The mice changed: what the engine holds may belong to one that is gone.
    void miceChanged();
    void sleeping();
    void woke();
    void spaceChanged();
    void activated();

private:
    void devicesChanged(const std::string& line);

    Devices& devices_;
    DesktopSession& workspace_;
    SleepWake& power_;
    // Lets the desktop's callbacks find out that this object is gone.
    std::shared_ptr<DesktopEvents*> self_;
    QString device_ = QStringLiteral("Checking mouse…");
};

}  // namespace vostrel
