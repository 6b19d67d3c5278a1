#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

#include "platform/wayland/focus_tracker.hpp"

namespace vostrel::wayland {

// GNOME Shell: a small extension shipped with Vostrel tells the session bus the focused
// window's application (signal Changed, method Current on /local/vostrel/Focus), and each
// change of the active workspace (signal DesktopChanged); its method Perform does Vostrel's
// window and desktop commands. This installs
// the extension for the running shell's version where it is missing, then listens.
class GnomeTracker final : public QObject, public FocusTracker {
    Q_OBJECT

public:
    static constexpr const char* uuid = "vostrel-focus@local.vostrel";

    // `extensions`: the user's GNOME Shell extension folder
    // ($XDG_DATA_HOME/gnome-shell/extensions).
    GnomeTracker(QDBusConnection bus, AppIdResolver resolve, QString extensions);
    ~GnomeTracker() override;

    void start() override;
    void stop() override;

    // Writes the extension's files for that shell version (45 and later: modules; 42 to 44:
    // the older format) into `extensions`. False when they could not be written.
    [[nodiscard]] static bool install(const QString& extensions, int shellVersion);
    // The same for the shell on `bus`, once it has told its version; then `done`, also when it
    // does not answer. `context` owns the wait.
    static void installForShell(QDBusConnection bus, const QString& extensions, QObject* context,
                                std::function<void()> done);

    // Window and desktop commands: the extension's Perform method.
    void perform(DesktopAction action, Completion done) override;
    // The name of `action` in the extension.
    [[nodiscard]] static QString actionName(DesktopAction action);

private slots:
    void changed(const QString& id);
    void desktopSwitched();

private:
    void ask();
    void missing();

    QDBusConnection bus_;
    QString extensions_;
    bool running_ = false;
};

}  // namespace vostrel::wayland
