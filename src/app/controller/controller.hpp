#pragma once

#include "app/controller/detection.hpp"
#include "app/controller/frontmost.hpp"
#include "app/controller/settings.hpp"
#include "app/controller/supervision.hpp"
#include "app/controller/window_state.hpp"
#include "model/config.hpp"

namespace vostrel {

// Everything the main program's parts reach outside themselves. All must outlive them.
struct ControllerPorts {
    // The scheduler and the workspace serve every part.
    EngineSupervisor::Ports engine;
    Settings::Ports settings;
};

// The main program's parts behind the views, made and connected to each other here and
// nowhere else: the window's state, the settings, the profile in effect, button detection and
// the engine's supervision. Each knows only the ports it is given and what it is connected to.
// Main thread only.
class Controller {
public:
    // `config` is the stored configuration to start with.
    Controller(ControllerPorts ports, Config config);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    [[nodiscard]] WindowState& window() { return window_; }
    [[nodiscard]] const WindowState& window() const { return window_; }
    [[nodiscard]] Settings& settings() { return settings_; }
    [[nodiscard]] const Settings& settings() const { return settings_; }
    [[nodiscard]] Frontmost& frontmost() { return frontmost_; }
    [[nodiscard]] const Frontmost& frontmost() const { return frontmost_; }
    [[nodiscard]] Detection& detection() { return detection_; }
    [[nodiscard]] const Detection& detection() const { return detection_; }
    [[nodiscard]] EngineSupervisor& engine() { return engine_; }
    [[nodiscard]] const EngineSupervisor& engine() const { return engine_; }

    // Closing the settings window never quits the program.
    [[nodiscard]] static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

private:
    void wire();

    WindowState window_;
    Settings settings_;
    Frontmost frontmost_;
    Detection detection_;
    // Last made, first gone: the engine is stopped before the parts it reports to go.
    EngineSupervisor engine_;
};

}  // namespace vostrel
