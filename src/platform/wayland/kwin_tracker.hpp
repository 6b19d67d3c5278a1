#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

#include "platform/wayland/focus_tracker.hpp"

namespace vostrel::wayland {

// KDE Plasma 5 and 6: a KWin script, written and loaded through KWin's scripting interface,
// calls this process on the session bus at every window activation with the window's
// desktopFileName and resource class, and at every change of the current desktop. Each program that
// tracks loads a script of its own, named after its process, and unloads it when it stops.
class KWinTracker final : public QObject, public FocusTracker {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "local.vostrel.Focus")

public:
    KWinTracker(QDBusConnection bus, AppIdResolver resolve, QString scriptFolder);
    ~KWinTracker() override;

    void start() override;
    void stop() override;

    // The object path the script calls.
    static constexpr const char* path = "/local/vostrel/Focus";

    // The script's text, calling `service` (a bus name of this process).
    [[nodiscard]] static QString script(const QString& service);

    // Window and desktop commands: a one-shot script run by KWin, which tells back whether
    // there was something to act on; the overviews through KWin's global shortcuts.
    void perform(DesktopAction action, Completion done) override;
    // The one-shot script's text for `action`, answering `token` at `service`.
    [[nodiscard]] static QString actionScript(DesktopAction action, const QString& service,
                                              const QString& token);

public slots:
    // Called by the script.
    Q_SCRIPTABLE void Activated(const QString& desktopFileName, const QString& resourceClass);
    Q_SCRIPTABLE void DesktopChanged();
    // Called by a one-shot script of perform().
    Q_SCRIPTABLE void Performed(const QString& token, bool done);

private:
    void load();
    // The overview or the active application's windows, when KWin has the effect loaded.
    void showOverview(DesktopAction overview, Completion done);
    void invokeShortcut(const QString& name, Completion done);
    void loaded(bool ok, const QString& why);
    void finish(const QString& token, std::optional<std::string> failure);

    QDBusConnection bus_;
    QString folder_;
    QString name_;
    QString file_;
    bool running_ = false;
    int attempts_ = 0;
    int actions_ = 0;
    std::map<QString, Completion> pending_;
};

}  // namespace vostrel::wayland
