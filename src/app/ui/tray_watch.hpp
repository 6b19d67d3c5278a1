#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace vostrel {

// Tells when a tray host may have appeared on X11: a new owner of a manager selection (the
// system tray's among them) announces itself to every client. Qt docks a tray item only into
// a tray present when the item is shown, so a panel started after the program (both started
// at login) would otherwise never get it. Does nothing on other platforms.
class TrayWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Queued after the announcement; check for a tray then.
    void managerAnnounced();

private:
    std::uint32_t manager_ = 0;  // the MANAGER atom, 0 without X11
};

}  // namespace vostrel
