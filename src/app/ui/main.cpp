#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/controller/controller.hpp"
#include "app/controller/termination.hpp"
#include "app/ui/command_line.hpp"
#include "app/ui/lost_display.hpp"
#include "app/ui/single_instance.hpp"
#include "app/ui/ui_setup.hpp"
#include "app/ui/utf8_locale.hpp"
#include "app/ui/vostrel_app.hpp"

namespace {

int print(std::FILE* stream, const std::string& text, int status) {
    std::fputs(text.c_str(), stream);
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Asking for help or the version starts nothing: no lock, no display, no engine.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto line = vostrel::CommandLine::parse(arguments);
    switch (line.request) {
        case vostrel::CommandLine::Request::help:
            return print(stdout, vostrel::helpText(), 0);
        case vostrel::CommandLine::Request::version:
            return print(stdout, vostrel::versionText(), 0);
        case vostrel::CommandLine::Request::refused:
            return print(stderr, vostrel::refusedText(line.argument), 2);
        case vostrel::CommandLine::Request::run:
            break;
    }
    if (const std::string problem = vostrel::displayProblem(); !problem.empty())
        return print(stderr, problem, 1);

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
        // The login item starts a Vostrel that already runs: nothing to bring forward.
        if (line.atLogin) return 0;
        const vostrel::Utf8Locale utf8;
        QCoreApplication forwarding(argc, argv);
        return instance.forward() ? 0 : 1;
    }

    vostrel::prepareApplication();
    // The tray item needs the widgets application object.
    vostrel::Utf8Locale utf8;
    QApplication application(argc, argv);
    utf8.restore();
    vostrel::configureApplication(application);
    application.setQuitOnLastWindowClosed(false);

    vostrel::VostrelApp app;
    instance.listen([&app] { app.showSettings(); });
    // Signals, the quit command and the session's end all leave the event loop, and leaving
    // it runs the controller's shut-down.
    const auto termination = vostrel::installTermination(application, app.controller());
    // Losing the X server ends the program the same way, with status 0.
    const vostrel::LostDisplay lost([&app, &instance] {
        app.controller().applicationWillTerminate();
        instance.close();
    });
    app.launch(line.atLogin);
    return QApplication::exec();
}
