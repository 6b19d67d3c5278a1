#pragma once

#include <array>

#include "app/controller/desktop_events.hpp"
#include "app/controller/detection.hpp"
#include "app/controller/frontmost.hpp"
#include "app/controller/settings.hpp"
#include "app/controller/supervision.hpp"
#include "app/controller/window_state.hpp"
#include "model/config.hpp"

namespace vostrel {

// Everything the main program's parts reach outside themselves. All must outlive them.
struct ControllerPorts {
    // Its scheduler serves every part.
    EngineSupervisor::Ports engine;
    Settings::Ports settings;
    Devices& devices;
    DesktopSession& workspace;
    SleepWake& power;
};

// The main program's parts behind the views, made, connected to each other, started and
// stopped here and nowhere else: the window's state, the settings, the profile in effect,
// button detection, the desktop's events and the engine's supervision. Each knows only the
// ports it is given and what it is connected to. Main thread only.
class Controller {
public:
    // `config` is the stored configuration to start with.
    Controller(ControllerPorts ports, Config config);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    [[nodiscard]] WindowState& window() { return window_; }
    [[nodiscard]] Settings& settings() { return settings_; }
    [[nodiscard]] Frontmost& frontmost() { return frontmost_; }
    [[nodiscard]] Detection& detection() { return detection_; }
    [[nodiscard]] DesktopEvents& desktop() { return desktop_; }
    [[nodiscard]] EngineSupervisor& engine() { return engine_; }

    // Every part, for what connects to all of them.
    [[nodiscard]] std::array<QObject*, 6> parts() {
        return {&window_, &settings_, &frontmost_, &detection_, &desktop_, &engine_};
    }

    // The program's start: the mice, the engine, then the workspace and sleep. Once only.
    void applicationDidFinishLaunching();
    // Quitting by the panel's command or by the system; safe to call more than once.
    void applicationWillTerminate();
    // The program came to the front: the access is looked at again.
    void applicationDidBecomeActive();

    // Closing the settings window never quits the program.
    [[nodiscard]] static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

private:
    void wire();

    WindowState window_;
    Settings settings_;
    Frontmost frontmost_;
    Detection detection_;
    DesktopEvents desktop_;
    // Last made, first gone: the engine is stopped before the parts it reports to go.
    EngineSupervisor engine_;
    bool launched_ = false;
    bool terminated_ = false;
};

}  // namespace vostrel
