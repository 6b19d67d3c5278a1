// Renders the editor views to PNG files on the offscreen platform, to look at them:
//   ui_editors_render OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QQuickStyle>
#include <QStyleHints>

#include <cstdio>

#include "view_host.hpp"

using namespace vostrel;
using namespace vostrel::testing;

namespace {

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(30, 30, 31));
    p.setColor(QPalette::WindowText, QColor(235, 235, 235));
    p.setColor(QPalette::Base, QColor(42, 42, 44));
    p.setColor(QPalette::Text, QColor(235, 235, 235));
    p.setColor(QPalette::Button, QColor(58, 58, 60));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

bool save(ViewHost& host, const QString& folder, const QString& name) {
    const QImage image = host.grab();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "Could not write %s.\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    if (argc < 2) {
        std::fprintf(stderr, "Give the folder to write the pictures to.\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QPalette light = QApplication::palette();
    bool ok = true;

    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        ControllerRig rig;
        Controller& c = rig.running();
        c.setShowing(true);
        c.setSelected(4);
        rig.deliver(EngineMessage::button(3, true));
        {
            ViewHost host(c);
            host.window.setColor(dark ? QColor(30, 30, 31) : QColor(236, 236, 236));
            if (!host.load(QStringLiteral("import QtQuick\nimport Vostrel.Editors\n"
                                          "Item { width: 268; height: 400\n"
                                          "Mouse { x: 20; y: 20 } }"))) {
                std::fprintf(stderr, "%s\n", qPrintable(host.errors));
                return 1;
            }
            ok &= save(host, folder, QStringLiteral("mouse") + suffix);
        }
    }
    return ok ? 0 : 1;
}
