#include "app/ui/lost_display.hpp"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vostrel {

namespace {

std::function<void()>* armed = nullptr;
xcb_connection_t* display = nullptr;
QtMessageHandler forward = nullptr;
std::atomic<bool> ending{false};

bool broken() {
    return display && xcb_connection_has_error(display) != 0;
}

void onExit() {
    if (!armed || !broken() || ending.exchange(true)) return;
    std::fputs("Vostrel lost its X display and quit.\n", stderr);
    // Run once, and end here: what exit() would run next belongs to a program still in its
    // event loop.
    const std::function<void()> quit = std::move(*std::exchange(armed, nullptr));
    if (quit) quit();
    std::fflush(stderr);
    ::_exit(0);
}

// Xlib's handler would print three lines and exit(1); returning lets Xlib exit(1) quietly,
// which onExit then turns into the quit path.
int onInputOutputError(Display*) {
    return 0;
}

// Qt's own words for the broken connection give way to the one line above.
void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && broken() &&
        text.startsWith(QLatin1String("The X11 connection broke")))
        return;
    if (forward) forward(type, context, text);
}

}  // namespace

LostDisplay::LostDisplay(std::function<void()> quit) {
    static const bool registered = std::atexit(onExit) == 0;
    if (!registered) return;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    display = x11->connection();
    armed = new std::function<void()>(std::move(quit));
    if (x11->display()) XSetIOErrorHandler(onInputOutputError);
    forward = qInstallMessageHandler(filterMessages);
}

LostDisplay::~LostDisplay() {
    if (!armed) return;
    qInstallMessageHandler(forward);
    delete std::exchange(armed, nullptr);
    display = nullptr;
}

}  // namespace vostrel
