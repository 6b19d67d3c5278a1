/*
 * Joins the window state, settings, frontmost application, detection, desktop events and engine
 * supervisor through Qt signals. Construction hands out the ports and makes the connections;
 * launching and terminating then start and stop the parts in a fixed order, each at most once.
 * From there the parts drive one another: desktop events cancel or refresh the engine, its reports
 * reach detection, and stored settings go back to the engine.
 */
#include "app/controller/controller.hpp"

namespace vostrel {

// Members are initialized in the order of their declaration, not of this list. detection_ takes
// the scheduler out of ports.engine, so it has to come before engine_, which moves from it.
Controller::Controller(ControllerPorts ports, Config config)
    : settings_(ports.settings, window_, std::move(config)),
      frontmost_(ports.workspace, settings_),
      detection_(ports.engine.scheduler, window_, settings_),
      desktop_(ports.devices, ports.workspace, ports.power),
      engine_(std::move(ports.engine)) {
    // Last, when both ends of every connection exist; a signal emitted while a member was being
    // constructed reaches nobody here.
    wire();
}

void Controller::applicationDidFinishLaunching() {
    if (launched_) return;
    // Set before the calls below, so a launch notified again from within them returns at once too.
    launched_ = true;
    desktop_.watchMice();
    settings_.launched();
    engine_.startEngine();
    desktop_.watchSession();
    engine_.refresh();
}

void Controller::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    // The mice go first, since miceChanged is connected to the engine's cancel and refresh.
    desktop_.stopMice();
    engine_.shutDown();
    desktop_.stopSession();
}

void Controller::applicationDidBecomeActive() {
    engine_.checkAgain();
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
    // With stored leading to sync, this closes a ring, which ends only where one of the steps
    // stays silent.
    QObject::connect(&frontmost_, &Frontmost::seen, &settings_, &Settings::remember);

    // Detection.
    QObject::connect(&detection_, &Detection::detectingSet, &engine_, &EngineSupervisor::setDetect);
    QObject::connect(&detection_, &Detection::detectingSet, &frontmost_, &Frontmost::sync);

    // The desktop.
    QObject::connect(&desktop_, &DesktopEvents::miceChanged, &engine_, &EngineSupervisor::cancel);
    // Connected after cancel, so a change of mice first drops what was under way and then
    // refreshes; activated needs the refresh alone.
    QObject::connect(&desktop_, &DesktopEvents::miceChanged, &engine_, &EngineSupervisor::refresh);
    QObject::connect(&desktop_, &DesktopEvents::sleeping, &engine_, &EngineSupervisor::sleeping);
    QObject::connect(&desktop_, &DesktopEvents::woke, &engine_, &EngineSupervisor::wake);
    QObject::connect(&desktop_, &DesktopEvents::activated, &engine_, &EngineSupervisor::refresh);
    QObject::connect(&desktop_, &DesktopEvents::spaceChanged, &detection_,
                     &Detection::spaceChanged);

    // The engine.
    QObject::connect(&engine_, &EngineSupervisor::refreshed, &settings_, &Settings::readLaunch);
    QObject::connect(&engine_, &EngineSupervisor::refreshed, &frontmost_, &Frontmost::sync);
    QObject::connect(&engine_, &EngineSupervisor::alert, &window_, &WindowState::setMessage);
    QObject::connect(&engine_, &EngineSupervisor::alertWithdrawn, &window_, &WindowState::withdraw);
    QObject::connect(&engine_, &EngineSupervisor::pressesLost, &detection_,
                     &Detection::clearPressed);
    QObject::connect(&engine_, &EngineSupervisor::buttonReported, &detection_, &Detection::button);
    QObject::connect(&engine_, &EngineSupervisor::buttonDragged, &detection_, &Detection::dragged);
    QObject::connect(&engine_, &EngineSupervisor::spaceRequested, &detection_,
                     &Detection::spaceRequested);
    QObject::connect(&engine_, &EngineSupervisor::paused, &settings_, &Settings::pause);
}

}  // namespace vostrel
