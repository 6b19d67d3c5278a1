#include "app/controller/controller.hpp"

namespace vostrel {

Controller::Controller(ControllerPorts ports, Config config)
    : settings_(ports.settings, window_, std::move(config)),
      frontmost_(ports.engine.workspace, settings_),
      detection_(ports.engine.scheduler, window_, settings_),
      engine_(std::move(ports.engine)) {
    wire();
}

// Connection order is the order of the effects: for a saved configuration, the engine hears
// of it before the frontmost application is asked again.
void Controller::wire() {
    // The window.
    QObject::connect(&window_, &WindowState::shown, &engine_, &EngineSupervisor::setVisible);
    QObject::connect(&window_, &WindowState::stepChanged, &detection_, &Detection::stepChanged);

    // The settings.
    QObject::connect(&settings_, &Settings::configChanged, &detection_, &Detection::updateButtons);
    QObject::connect(&settings_, &Settings::remappingOff, &engine_, &EngineSupervisor::cancel);
    QObject::connect(&settings_, &Settings::stored, &engine_, &EngineSupervisor::settingsSaved);
    QObject::connect(&settings_, &Settings::stored, &frontmost_, &Frontmost::sync);
    QObject::connect(&settings_, &Settings::resetting, &detection_, &Detection::reset);
    QObject::connect(&frontmost_, &Frontmost::seen, &settings_, &Settings::remember);

    // Detection.
    QObject::connect(&detection_, &Detection::detectingSet, &engine_, &EngineSupervisor::setDetect);
    QObject::connect(&detection_, &Detection::detectingSet, &frontmost_, &Frontmost::sync);

    // The engine.
    QObject::connect(&engine_, &EngineSupervisor::launching, &settings_, &Settings::launched);
    QObject::connect(&engine_, &EngineSupervisor::refreshed, &settings_, &Settings::readLaunch);
    QObject::connect(&engine_, &EngineSupervisor::refreshed, &frontmost_, &Frontmost::sync);
    QObject::connect(&engine_, &EngineSupervisor::alert, &window_, &WindowState::setMessage);
    QObject::connect(&engine_, &EngineSupervisor::alertWithdrawn, &window_, &WindowState::withdraw);
    QObject::connect(&engine_, &EngineSupervisor::pressesLost, &detection_,
                     &Detection::clearPressed);
    QObject::connect(&engine_, &EngineSupervisor::buttonReported, &detection_, &Detection::button);
    QObject::connect(&engine_, &EngineSupervisor::spaceRequested, &detection_,
                     &Detection::spaceRequested);
    QObject::connect(&engine_, &EngineSupervisor::spaceChanged, &detection_,
                     &Detection::spaceChanged);
    QObject::connect(&engine_, &EngineSupervisor::paused, &settings_, &Settings::pause);
}

}  // namespace vostrel
