#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/controller/termination.hpp"
#include "app/ui/single_instance.hpp"
#include "app/ui/ui_setup.hpp"
#include "app/ui/vostrel_app.hpp"

namespace {

// --version and --help answer on the terminal before anything needs a display.
bool answered(int argc, char* argv[]) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("Vostrel %s\n", VOSTREL_VERSION);
        return true;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "Usage: vostrel [--version | --help]\n"
            "Gives the extra buttons of your mouse actions of your choosing. Vostrel runs in the\n"
            "tray and starts its engine, Vostrel Mouse; a second launch shows the settings window\n"
            "of the running one.\n");
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (answered(argc, argv)) return 0;

    // "--input=evdev" or "--input=x11" chooses the engine's input back end: the engine, started
    // later, inherits the choice.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--input="))
            ::setenv("VOSTREL_INPUT", argv[i] + std::string_view("--input=").size(), 1);
    }

    // Which launch is Vostrel is settled first; a second launch only brings the running
    // program's window forward, or ends when it does not answer.
    vostrel::SingleInstance instance(vostrel::SingleInstance::defaultSocket());
    if (!instance.acquire()) {
        QCoreApplication forwarding(argc, argv);
        return instance.forward() ? 0 : 1;
    }

    vostrel::prepareApplication();
    // The tray item needs the widgets application object.
    QApplication application(argc, argv);
    vostrel::configureApplication(application);
    application.setQuitOnLastWindowClosed(false);

    vostrel::VostrelApp app;
    instance.listen([&app] { app.showSettings(); });
    // Signals, the quit command and the session's end all leave the event loop, and leaving
    // it runs the controller's shut-down.
    const auto termination = vostrel::installTermination(application, app.controller());
    app.launch();
    return QApplication::exec();
}
