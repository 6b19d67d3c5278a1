/*
 * Turns the callbacks of the mice, the desktop session and sleep into Qt signals that other parts
 * connect to. Each watch method installs its handlers before it calls start, so a report made
 * during start is not missed. The mice line is the only reported state kept here; the other
 * notices pass straight through.
 */
#include "app/controller/desktop_events.hpp"

#include "app/controller/assign.hpp"
#include "app/controller/weakly.hpp"
#include "platform/desktop_session.hpp"
#include "platform/devices.hpp"
#include "platform/sleep_wake.hpp"

namespace vostrel {

DesktopEvents::DesktopEvents(Devices& devices, DesktopSession& workspace, SleepWake& power,
                             QObject* parent)
    : QObject(parent),
      devices_(devices),
      workspace_(workspace),
      power_(power),
      self_(std::make_shared<DesktopEvents*>(this)) {}

DesktopEvents::~DesktopEvents() = default;

void DesktopEvents::watchMice() {
    devices_.setChanged(
        weakly(self_, [](DesktopEvents& d, const std::string& line) { d.devicesChanged(line); }));
    devices_.start();
}

void DesktopEvents::watchSession() {
    workspace_.setHandlers(weakly(self_, [](DesktopEvents& d) { emit d.spaceChanged(); }),
                           weakly(self_, [](DesktopEvents& d) { emit d.activated(); }));
    workspace_.start();
    power_.setHandlers(weakly(self_, [](DesktopEvents& d) { emit d.sleeping(); }),
                       weakly(self_, [](DesktopEvents& d) { emit d.woke(); }));
    power_.start();
}

void DesktopEvents::stopMice() {
    devices_.stop();
}

void DesktopEvents::stopSession() {
    workspace_.stop();
    power_.stop();
}

void DesktopEvents::devicesChanged(const std::string& line) {
    // The same line again raises only miceChanged: swapping one mouse for another of the same name
    // leaves the text alone.
    if (assign(device_, QString::fromStdString(line))) emit deviceChanged();
    emit miceChanged();
}

}  // namespace vostrel
