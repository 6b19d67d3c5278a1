/*
 * Builds the program's object graph and connects it. The constructor creates the parts in one go,
 * from preferences and platform adapters through the controller to the views and shell, then sets
 * how mouse buttons are named and passes on any notice from loading the configuration. launch()
 * wires the callbacks, starts the shell and the indicator, and only then gives the controller its
 * start-up call. The application object must exist before construction, since the parts read its
 * arguments and file path.
 */
#include "app/ui/vostrel_app.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQuickWindow>

#include <unistd.h>

#include <cstdlib>

#include "app/controller/controller.hpp"
#include "app/controller/mouse_link_hosts.hpp"
#include "app/ui/desktop_notices.hpp"
#include "app/ui/qt_file_dialogs.hpp"
#include "app/ui/shell.hpp"
#include "app/ui/views.hpp"
#include "app/ui/window_dock_policy.hpp"
#include "model/store.hpp"
#include "platform/desktop/autostart_login_item.hpp"
#include "platform/desktop/dbus_file_manager.hpp"
#include "platform/desktop/dbus_notifications.hpp"
#include "platform/desktop/logind_sleep_wake.hpp"
#include "platform/desktop/no_accessibility_settings.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/desktop/spawn_engine_launcher.hpp"
#include "platform/desktop/udev_devices.hpp"
#include "platform/evdev/backend.hpp"
#include "platform/evdev/evdev_access_settings.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/proc/proc_process.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "platform/session/desktop_for_session.hpp"
#include "platform/wayland/gnome_indicator.hpp"
#include "platform/wayland/session.hpp"
#include "platform/x11/x11_workspace.hpp"

namespace vostrel {
namespace {

// How long a start at login waits for a tray: the panel and the shell's extensions come up
// within seconds of the login items. VOSTREL_LOGIN_WAIT_MS shortens it for tests.
Duration loginWait() {
    const char* text = std::getenv("VOSTREL_LOGIN_WAIT_MS");
    if (text && *text) {
        char* end = nullptr;
        const long milliseconds = std::strtol(text, &end, 10);
        // The whole text must be a number: "250" waits 250 ms and "0" not at all, while "250ms" or
        // "-1" falls through to the default.
        if (*end == '\0' && milliseconds >= 0) return std::chrono::milliseconds(milliseconds);
    }
    return std::chrono::seconds(15);
}

std::unique_ptr<x11::DesktopWatch> openWatch() {
    std::string error;
    return x11::DesktopWatch::open({}, error);
}

// The stored preferences, with what interrupted writes of an earlier run left removed.
FilePreferences openPreferences() {
    FilePreferences preferences(FilePreferences::defaultFolder(),
                                FilePreferences::defaultSessionFolder());
    // Done before returning, so the clean-up is over when Store::load reads through these
    // preferences.
    preferences.removeStaleTemporaryFiles();
    return preferences;
}

// Keeps unset apart from empty. The view points into the environment itself, so it must be used
// before the variable is changed.
std::optional<std::string_view> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

// The engine chooses its back end the same way, from the same environment.
evdev::Backend inputBackend() {
    std::vector<std::string> arguments;
    for (const auto& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
    // WAYLAND_DISPLAY counts by its presence alone: an empty value still passes true.
    return evdev::chooseBackend(arguments, variable("VOSTREL_INPUT"), variable("XDG_SESSION_TYPE"),
                                variable("WAYLAND_DISPLAY").has_value());
}

std::unique_ptr<AccessibilitySettings> makeAccessibility() {
    if (inputBackend() == evdev::Backend::evdev)
        return std::make_unique<evdev::EvdevAccessSettings>(ProcProcess().bundle().string());
    return std::make_unique<NoAccessibilitySettings>();
}

}  // namespace

// Members are initialised in declaration order and destroyed in reverse, so their order matters:
// `stored` is loaded through `preferences`, the controller is handed ports declared above it, and
// the views, notices and shell are built on the controller. Moving a part above one it uses would
// hand it an object not yet constructed.
struct VostrelApp::Parts {
    QtScheduler scheduler;
    FilePreferences preferences = openPreferences();
    Store::Loaded stored = Store::load(preferences);
    MouseLinkHosts links{scheduler};
    SpawnEngineLauncher launcher;
    PidfdProcessWatch processes;
    UdevDevices devices;
    std::unique_ptr<x11::DesktopWatch> watch = openWatch();
    // Gets a plain pointer to the watch, which stays owned by the member above and so is destroyed
    // after the workspace.
    std::unique_ptr<DesktopSession> workspace =
        session::desktopForSession(wayland::SessionEnvironment::fromProcess(), watch.get());
    LogindSleepWake power;
    AutostartLoginItem loginItem{QCoreApplication::applicationFilePath().toStdString(),
                                 AutostartLoginItem::defaultConfigHome()};
    WindowDockPolicy dock;
    std::unique_ptr<AccessibilitySettings> accessibility = makeAccessibility();
    QtFileDialogs dialogs;
    DbusFileManager fileManager;
    Controller controller{
        ControllerPorts{{scheduler, links, launcher, processes, *accessibility, fileManager,
                         ProcProcess().bundle().string(), static_cast<int>(::getpid())},
                        {preferences, loginItem, dock, dialogs},
                        devices,
                        *workspace,
                        power},
        stored.config};
    Views views{controller};
    DbusNotifications notifications;
    // Both callbacks capture the address of this Parts, which stays put because VostrelApp holds
    // it on the heap.
    DesktopNotices notices{controller, [this] { return views.settingsShown(); },
                           [this](const QString& summary, const QString& body) {
                               notifications.notify(summary, body);
                           }};
    Shell shell{controller, views, &notices};
    wayland::GnomeIndicator indicator{QDBusConnection::sessionBus()};
};

VostrelApp::VostrelApp() : parts_(std::make_unique<Parts>()) {
    // Asks the same function that picks the accessibility settings, so both follow one choice of
    // back end.
    parts_->controller.detection().setButtonNaming(inputBackend() == evdev::Backend::evdev
                                                       ? Detection::ButtonNaming::evdev
                                                       : Detection::ButtonNaming::x11);
    // Why the stored configuration was not used is the first thing the window shows.
    if (!parts_->stored.notice.empty())
        parts_->controller.window().setMessage(QString::fromStdString(parts_->stored.notice));
}

VostrelApp::~VostrelApp() {
    // Views go before the controller they show.
    parts_.reset();
}

Controller& VostrelApp::controller() {
    return parts_->controller;
}

void VostrelApp::showSettings() {
    parts_->shell.showSettings();
}

void VostrelApp::launch(bool atLogin) {
    Parts& parts = *parts_;
    // Entries of older versions start the program without --at-login.
    parts.loginItem.update();
    // Connected before the shell starts, so a settings window made during start-up also gets the
    // dock policy. Each window made later replaces the released one there.
    connect(&parts.views, &Views::settingsCreated, this,
            [this](QQuickWindow* window) { parts_->dock.setWindow(window); });
    // GNOME Shell's top-bar icon, drawn by Vostrel's extension where no tray item is shown.
    auto& indicator = parts.indicator;
    // Turns the click point into a one-pixel anchor just above it: a click at (100, 20) gives the
    // rectangle at (100, 19), 1 by 1.
    indicator.activated = [this](QPoint at) {
        parts_->shell.togglePanel(QRect(at - QPoint(0, 1), QSize(1, 1)));
    };
    indicator.shownChanged = [this](bool shown) { parts_->shell.setIndicator(shown); };
    // Sets the initial state by hand, since the connection below reports only later changes.
    indicator.setPaused(!parts.controller.settings().config().enabled);
    connect(&parts.controller.settings(), &Settings::configChanged, this, [this] {
        parts_->indicator.setPaused(!parts_->controller.settings().config().enabled);
    });
    // Covers a tray item that appears after start() has returned, as it may while a login start
    // waits; the hasTray() call below covers one already there.
    connect(&parts.shell, &Shell::trayShown, this, [this] { parts_->indicator.setTray(true); });
    if (atLogin)
        parts.shell.start(Shell::AtLogin{&parts.scheduler, loginWait()});
    else
        parts.shell.start();
    // After the shell, so the extension hears of the tray item before it would draw an icon.
    indicator.setTray(parts.shell.hasTray());
    // Started last, with its callbacks, paused state and tray state already in place.
    indicator.start();
    wayland::installGnomeExtensionOnX11(wayland::SessionEnvironment::fromProcess(), this);
    parts.controller.applicationDidFinishLaunching();
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // The signal also reports other states, such as inactive; only becoming active is
                // passed on.
                if (state == Qt::ApplicationActive) parts_->controller.applicationDidBecomeActive();
            });
}

}  // namespace vostrel
