#pragma once

#include <string>
#include <utility>

#include "app/controller/controller.hpp"
#include "fakes.hpp"
#include "manual_scheduler.hpp"

namespace vostrel::testing {

inline constexpr int ownProcess = 4242;
inline constexpr int engineProcess = 5151;

// Fakes of the desktop's ports, with one journal of what they were asked: all a test of the
// real engine and its link leaves to fakes.
struct FakeDesktopPorts {
    // The controller's ports: the engine's as given, the desktop's these fakes.
    ControllerPorts with(Scheduler& scheduler, Preferences& preferences, EngineLinks& links,
                         EngineLauncher& launcher, ProcessWatch& processes, std::string bundle,
                         int process) {
        return ControllerPorts{{scheduler, links, launcher, processes, accessibility, fileManager,
                                std::move(bundle), process},
                               {preferences, loginItem, dock, dialogs},
                               devices,
                               workspace,
                               power};
    }

    mutable Journal journal;
    FakeDevices devices{journal};
    FakeWorkspace workspace{journal};
    FakeSleepWake power{journal};
    FakeLoginItem loginItem{journal};
    FakeDock dock{journal};
    FakeAccessibility accessibility{journal};
    FakeDialogs dialogs{journal};
    FakeFileManager fileManager{journal};
};

// Fakes of every port the controller works through, one journal of what they were asked, and
// a manual clock.
struct FakeControllerPorts : FakeDesktopPorts {
    ControllerPorts ports() {
        return with(scheduler, preferences, links, launcher, processes, "/opt/Vostrel.app",
                    ownProcess);
    }

    ManualScheduler scheduler;
    FakePreferences preferences{journal};
    FakeLinks links{journal};
    FakeLauncher launcher{journal};
    FakeProcessWatch processes;
};

}  // namespace vostrel::testing
