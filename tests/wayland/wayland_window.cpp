// A Wayland client with an application id of the test's choosing: one plain window.
//     wayland_window APP_ID

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>
#include <cstdlib>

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
    const int status = QGuiApplication::exec();
    // Qt 6.4's Wayland client can deadlock tearing its display down (the destructor waits for
    // its event thread, which waits in wl_display_read_events): end without that teardown, so
    // that a closed window is an ended process.
    std::fflush(nullptr);
    std::_Exit(status);
}
