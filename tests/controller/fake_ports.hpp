/*
 * Keeps one fake of each port together with the journal and the clock, and hands them out as a
 * single ControllerPorts value. The recording fakes share the journal by reference, so calls on
 * different ports line up in one order.
 */
#pragma once

#include "app/controller/controller.hpp"
#include "fakes.hpp"
#include "manual_scheduler.hpp"

namespace vostrel::testing {

inline constexpr int ownProcess = 4242;
inline constexpr int engineProcess = 5151;

// Fakes of every port the controller works through, one journal of what they were asked, and
// a manual clock.
struct FakeControllerPorts {
    // The controller works on these members themselves, as tests change them after it is built, so
    // they have to outlive it.
    ControllerPorts ports() {
        return ControllerPorts{
            scheduler,     preferences, links,       launcher,           processes,
            devices,       workspace,   power,       loginItem,          dock,
            accessibility, dialogs,     fileManager, "/opt/Vostrel.app", ownProcess};
    }

    ManualScheduler scheduler;
    mutable Journal journal;
    FakePreferences preferences{journal};
    FakeLinks links{journal};
    FakeLauncher launcher{journal};
    FakeProcessWatch processes;
    FakeDevices devices{journal};
    FakeWorkspace workspace{journal};
    FakeSleepWake power{journal};
    FakeLoginItem loginItem{journal};
    FakeDock dock{journal};
    FakeAccessibility accessibility{journal};
    FakeDialogs dialogs{journal};
    FakeFileManager fileManager{journal};
};

}  // namespace vostrel::testing
