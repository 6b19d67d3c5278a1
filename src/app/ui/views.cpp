#include "app/ui/views.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <malloc.h>

#include "app/ui/app_bridge.hpp"
#include "app/ui/icon_provider.hpp"

namespace vostrel {
namespace {

// A view of the module by its file name.
QUrl view(const char* file) {
    return QUrl(QStringLiteral("qrc:/Vostrel/App/%1").arg(QLatin1String(file)));
}

}  // namespace

Views::Views(Controller& controller, QObject* parent)
    : QObject(parent), app_(std::make_unique<AppBridge>(controller)) {}

Views::~Views() {
    // A window being destroyed still says it was hidden, from its QWindow part: nothing here
    // may take it for a whole QQuickWindow then.
    if (settings_) settings_->disconnect(this);
    if (tray_) tray_->disconnect(this);
    delete settings_;
    delete tray_;
    engine_.reset();
}

QQuickWindow* Views::settingsWindow() {
    if (settings_) return settings_;
    settings_ = load("SettingsWindow.qml");
    if (!settings_) return nullptr;
    connect(settings_, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) release();
    });
    emit settingsCreated(settings_);
    return settings_;
}

void Views::release() {
    QQuickWindow* window = settings_;
    if (!window) return;
    settings_.clear();
    emit settingsClosed();
    // After the hide has been handled everywhere; then the engine lets go of what only the
    // window used, and the freed heap goes back to the system.
    connect(window, &QObject::destroyed, this, [this] {
        engine_->collectGarbage();
        engine_->trimComponentCache();
        ::malloc_trim(0);
    });
    window->deleteLater();
}

bool Views::settingsShown() const {
    return settings_ && settings_->isVisible();
}

QQuickWindow* Views::trayWindow() {
    if (!tray_) tray_ = load("TrayWindow.qml");
    return tray_;
}

QQmlEngine& Views::engine() {
    if (!engine_) {
        engine_ = std::make_unique<QQmlEngine>();
        app_->attach(*engine_);
        engine_->addImageProvider(QStringLiteral("vostrel"), new IconProvider);
    }
    return *engine_;
}

QQuickWindow* Views::load(const char* file) {
    QQmlComponent component(&engine(), view(file));
    QObject* object = component.create();
    if (!object) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) delete object;
    return window;
}

}  // namespace vostrel
