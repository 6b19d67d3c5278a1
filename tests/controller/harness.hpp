#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/controller/controller.hpp"
#include "fakes.hpp"
#include "manual_scheduler.hpp"

namespace vostrel::testing {

inline constexpr int ownProcess = 4242;
inline constexpr int engineProcess = 5151;

// A controller on fakes of every port and a manual clock.
class ControllerTest : public ::testing::Test {
protected:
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
    std::unique_ptr<Controller> controller;

public:
    // A configuration past the walkthrough, remapping on.
    static Config ready() {
        Config config;
        config.setup = true;
        return config;
    }

protected:
    ControllerPorts ports() {
        return ControllerPorts{
            scheduler,     preferences, links,       launcher,           processes,
            devices,       workspace,   power,       loginItem,          dock,
            accessibility, dialogs,     fileManager, "/opt/Vostrel.app", ownProcess};
    }

    Controller& make(Config config = Config{}) {
        controller = std::make_unique<Controller>(ports(), std::move(config));
        return *controller;
    }

    // Launched, with the engine process confirmed running; the journal is emptied.
    Controller& running(Config config = ready()) {
        make(std::move(config));
        controller->applicationDidFinishLaunching();
        complete();
        journal.take();
        return *controller;
    }

    // The platform reports the latest engine start.
    void complete(std::optional<int> process = engineProcess,
                  std::optional<std::string> error = std::nullopt) {
        launcher.calls.back().completion({process, error});
        scheduler.drain();
    }

    void deliver(const EngineMessage& message) { links.deliver(message); }

    std::vector<std::string> sent() const { return journal.only("send "); }
};

}  // namespace vostrel::testing
