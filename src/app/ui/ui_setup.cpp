#include "app/ui/ui_setup.hpp"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "app/ui/icons.hpp"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(Vostrel_AppPlugin)

namespace vostrel {

void prepareApplication() {
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    // The views need no shader effects, and the software renderer spares the program the GL
    // driver's memory and threads all day. QT_QUICK_BACKEND still chooses another one.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication::setApplicationName(QStringLiteral("Vostrel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vostrel"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("local.vostrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("local.vostrel.Vostrel"));
}

void configureApplication(QGuiApplication& application) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
    application.setWindowIcon(applicationWindowIcon());
}

}  // namespace vostrel
