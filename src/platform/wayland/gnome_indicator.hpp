#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusServiceWatcher;

namespace vostrel::wayland {

// Vostrel's side of its icon in GNOME Shell's top bar, which the extension that also reports
// the window in front draws. The program owns the name local.vostrel.Vostrel and tells, on
// /local/vostrel/Vostrel (interface local.vostrel.Indicator), whether remapping is paused and
// whether its own tray item is shown (the extension then draws nothing, so there is one icon);
// a click on the icon calls Activate with the icon's bottom centre on the screen. The extension
// says on its own object (property Indicator) whether its icon is in the top bar.
class GnomeIndicator final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.vostrel.Indicator")
    Q_PROPERTY(bool Paused READ paused)
    Q_PROPERTY(bool Tray READ tray)

public:
    static constexpr const char* service = "local.vostrel.Vostrel";
    static constexpr const char* path = "/local/vostrel/Vostrel";

    explicit GnomeIndicator(QDBusConnection bus, QObject* parent = nullptr);
    ~GnomeIndicator() override;

    // Takes the name and listens to the extension. False without a session bus or when the
    // name is another's.
    bool start();

    [[nodiscard]] bool paused() const { return paused_; }
    [[nodiscard]] bool tray() const { return tray_; }
    void setPaused(bool paused);
    void setTray(bool shown);
    // Whether the extension's icon is in the top bar.
    [[nodiscard]] bool shown() const { return shown_; }

    // A click on the icon, with its bottom centre.
    std::function<void(QPoint)> activated;
    // The icon came into the top bar or left it.
    std::function<void(bool)> shownChanged;

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);

private slots:
    void extensionChanged(const QString& interface, const QVariantMap& changed,
                          const QStringList& invalidated);

private:
    void ask();
    void setShown(bool shown);
    void announce(const char* property, bool value);

    QDBusConnection bus_;
    QDBusServiceWatcher* shell_ = nullptr;
    bool started_ = false;
    bool paused_ = false;
    bool tray_ = false;
    bool shown_ = false;
};

}  // namespace vostrel::wayland
