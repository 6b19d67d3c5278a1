#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/sleep_wake.hpp"

namespace vostrel {

// logind's PrepareForSleep signal: true before sleeping, false after waking. A bus that cannot
// be reached gives no notifications and no failure.
class LogindSleepWake final : public QObject, public SleepWake {
    Q_OBJECT

public:
    explicit LogindSleepWake(QDBusConnection bus = QDBusConnection::systemBus());
    ~LogindSleepWake() override;

    void setHandlers(std::function<void()> sleeping, std::function<void()> woke) override;
    void start() override;
    void stop() override;

private Q_SLOTS:
    void prepareForSleep(bool going);

private:
    QDBusConnection bus_;
    std::function<void()> sleeping_;
    std::function<void()> woke_;
    bool connected_ = false;
};

}  // namespace vostrel
