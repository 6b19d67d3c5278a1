#include "app/ui/shell.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "app/controller/controller.hpp"
#include "app/ui/app_bridge.hpp"
#include "app/ui/desktop_notices.hpp"
#include "app/ui/icons.hpp"
#include "app/ui/panel_colour.hpp"
#include "app/ui/tray_watch.hpp"
#include "app/ui/views.hpp"

namespace vostrel {

Shell::Shell(Controller& controller, Views& views, DesktopNotices* notices, QObject* parent)
    : QObject(parent), controller_(controller), views_(views), notices_(notices) {
    connect(&views_.app(), &AppBridge::showRequested, this, &Shell::showSettings);
    connect(&views_.app(), &AppBridge::quitRequested, this, [] { QCoreApplication::quit(); });
}

Shell::~Shell() = default;

namespace {

// Qt 6.4 settles at its first look, for the whole run, whether it shows tray items through a
// StatusNotifierItem host: it must not look before a tray is there, a registered host or, on
// X11, an embedding tray (which Qt looks for anew each time).
bool trayAvailable() {
    if (!TrayWatch::notifierHost() && !TrayWatch::embeddingTray()) return false;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace

void Shell::start(std::optional<AtLogin> atLogin) {
    connect(&views_, &Views::settingsClosed, this, [this] {
        // Without a tray the user must learn how to come back.
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        if (!tray_ && !indicator_ && notices_) notices_->keptRunning(desktop ? desktop : "");
    });
    // The window is made from the event loop, once the caller has started the engine too: it
    // takes longer to make than all the rest of the start.
    const auto showLater = [this] {
        QMetaObject::invokeMethod(this, &Shell::showSettings, Qt::QueuedConnection);
    };
    // Watching before the first look: a host that comes between the look and the watch
    // would otherwise never be seen. The bus takes the watch's match rule before the look's
    // question, which goes on the same connection.
    trayWatch_ = std::make_unique<TrayWatch>();
    connect(trayWatch_.get(), &TrayWatch::hostAnnounced, this, [this] {
        if (tray_ || !trayAvailable()) return;
        showTray();
        waitOver();
        trayWatch_.release()->deleteLater();  // it is the sender
    });
    if (trayAvailable()) {
        trayWatch_.reset();
        showTray();
        if (!controller_.settings().config().setup) showLater();
        return;
    }
    views_.app().setTrayShown(indicator_);
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    views_.app().setNoTrayText(AppBridge::noTrayText(desktop ? desktop : ""));
    if (!atLogin) {
        // Without a tray the window is the only way in, until a tray host comes.
        showLater();
    } else if (indicator_) {
        if (!controller_.settings().config().setup) showLater();
    } else {
        // At login the panel and the shell's extensions may come up after the login items.
        wait_ = atLogin->scheduler->after(atLogin->wait, [this] { showSettings(); });
    }
}

void Shell::waitOver() {
    if (!wait_.pending()) return;
    wait_.cancel();
    // A new user meets the walkthrough, as with a tray at the start.
    if (!controller_.settings().config().setup) showSettings();
}

void Shell::setIndicator(bool shown) {
    indicator_ = shown;
    views_.app().setTrayShown(tray_ || shown);
    if (shown) waitOver();
}

void Shell::showTray() {
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setToolTip(QStringLiteral("Vostrel"));
    recolour();
    // Every click opens the panel (there is no other menu) or closes it again.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this] {
        recolour();
        togglePanel(tray_->geometry());
    });
    qApp->installEventFilter(this);
    connect(&controller_.settings(), &Settings::configChanged, this, [this] {
        if (paused_ != !controller_.settings().config().enabled) recolour();
    });
    tray_->show();
    // The item's place in the panel is known once the panel has embedded it.
    for (const int delay : {300, 1500, 5000}) QTimer::singleShot(delay, this, &Shell::recolour);
    views_.app().setTrayShown(true);
    emit trayShown();
}

void Shell::togglePanel(QRect anchor) {
    auto* panel = trayPanel();
    if (!panel) return;
    anchor_ = anchor;
    if (panel->isVisible())
        panel->hide();
    else if (!hidden_.isValid() || hidden_.elapsed() > 300)
        showPanel();
}

void Shell::showSettings() {
    auto* window = views_.settingsWindow();
    if (!window) return;
    if (window->visibility() == QWindow::Minimized) window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
}

QQuickWindow* Shell::trayPanel() {
    if (panel_) return panel_;
    panel_ = views_.trayWindow();
    // A click on the item while the panel is open first takes the focus from the panel, which
    // hides it; that click must not open it again at once.
    if (panel_)
        connect(panel_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) hidden_.start();
        });
    return panel_;
}

void Shell::showPanel() {
    auto* panel = trayPanel();
    if (!panel) return;
    controller_.engine().refresh();
    // Below the tray item when it sits at the top of the screen, above it otherwise, kept
    // inside the screen.
    const QRect item = tray_ ? tray_->geometry() : anchor_;
    QScreen* screen = item.isValid() ? QGuiApplication::screenAt(item.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = panel->size();
    QPoint at = item.isValid() ? QPoint(item.center().x() - size.width() / 2, item.bottom() + 4)
                               : QPoint(area.right() - size.width() - 8, area.top() + 8);
    if (item.isValid() && item.center().y() > area.center().y())
        at.setY(item.top() - size.height() - 4);
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    panel->setPosition(at);
    panel->show();
    panel->raise();
    panel->requestActivate();
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) recolour();
    return QObject::eventFilter(watched, event);
}

void Shell::recolour() {
    if (!tray_) return;
    const bool paused = !controller_.settings().config().enabled;
    paused_ = paused;
    // A StatusNotifierItem host draws a themed symbolic icon in the panel's colour itself.
    if (TrayWatch::notifierHost()) {
        const QIcon themed =
            QIcon::fromTheme(paused ? QStringLiteral("local.vostrel.Vostrel-paused-symbolic")
                                    : QStringLiteral("local.vostrel.Vostrel-symbolic"));
        if (!themed.isNull()) {
            tray_->setIcon(themed);
            return;
        }
    }
    // An embedded item paints its own pixels: in the panel's colour, never the program's
    // palette (a light program theme on a dark panel would give a black icon on black).
    if (const auto ink = panelForeground(tray_->geometry())) {
        tray_->setIcon(trayIcon(*ink, paused));
        return;
    }
    // Until the panel can be read: white with a dark outline, which shows on both.
    tray_->setIcon(trayIcon(Qt::white, paused, QColor(0, 0, 0, 200)));
}

}  // namespace vostrel
