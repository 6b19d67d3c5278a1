#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QDBusServiceWatcher;

namespace vostrel {

// Tells when a tray host may have appeared: on X11 a new owner of a manager selection (the
// system tray's among them) announces itself to every client; a StatusNotifierItem host
// (Wayland desktops, some X11 panels) comes as org.kde.StatusNotifierWatcher on the session
// bus, and its host may register with it later (StatusNotifierHostRegistered). Qt shows a tray
// item only where a tray is present when the item is shown, so a panel started after the
// program (both started at login) would otherwise never get it.
class TrayWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    // Whether an embedding (XEmbed) tray holds its selection on any X screen now; false
    // without X11.
    [[nodiscard]] static bool embeddingTray();
    // Whether a StatusNotifierItem host is registered with a watcher on the session bus now.
    [[nodiscard]] static bool notifierHost();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Queued after the announcement; check for a tray then.
    void hostAnnounced();

private slots:
    void hostRegistered();

private:
    std::uint32_t manager_ = 0;  // the MANAGER atom, 0 without X11
    QDBusServiceWatcher* notifierWatcher_ = nullptr;
};

}  // namespace vostrel
