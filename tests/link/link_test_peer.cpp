// The engine side of a link, in its own process: says hello with a status, echoes every
// message it receives, and exits 0 on stop. Exit codes: 3 the link did not open, 2 no stop
// arrived in time.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "link/mouse_link.hpp"
#include "platform/runtime/qt_scheduler.hpp"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) return 3;
    vostrel::QtScheduler scheduler;
    auto opened = vostrel::MouseLink::open(argv[1], false, scheduler);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().description.c_str());
        return 3;
    }
    auto link = std::move(opened).value();
    link->onMessage = [&](const vostrel::EngineMessage& message) {
        if (message.is<vostrel::EngineMessage::Stop>()) {
            application.exit(0);
            return;
        }
        link->send(message);
    };
    link->send(vostrel::EngineMessage::status(true, false));
    // Never outlive a test that went wrong.
    QTimer::singleShot(20000, &application, [&] { application.exit(2); });
    return application.exec();
}
