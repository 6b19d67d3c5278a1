#pragma once

#include <QObject>

#include <memory>

namespace vostrel {

class Controller;

// The program Vostrel: its composition root. Creates the real adapters, the one Controller
// (the parts behind the views, wired, with the stored configuration), the views and the shell;
// launch() then shows the tray item and runs the engine supervisor's start-up, and the window
// follows from the event loop where one is wanted. Quitting the event loop runs its shut-down.
class VostrelApp : public QObject {
    Q_OBJECT

public:
    VostrelApp();
    ~VostrelApp() override;

    // `atLogin`: started by the login item, which waits for the panel before showing anything.
    void launch(bool atLogin = false);
    // The settings window in front, on the page it shows.
    void showSettings();
    [[nodiscard]] Controller& controller();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace vostrel
