// A Wayland client with an application id of the test's choosing: one plain window.
//     wayland_window APP_ID

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class Window final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    QGuiApplication application(argc, argv);
    Window window;
    window.setTitle(QString::fromLocal8Bit(argv[1]));
    window.resize(320, 200);
    window.show();
    return QGuiApplication::exec();
}
