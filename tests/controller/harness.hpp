#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/controller/controller.hpp"
#include "fake_ports.hpp"

namespace vostrel::testing {

// A controller on fakes of every port and a manual clock.
class ControllerTest : public ::testing::Test, protected FakeControllerPorts {
protected:
    std::unique_ptr<Controller> controller;

public:
    // A configuration past the walkthrough, remapping on.
    static Config ready() {
        Config config;
        config.setup = true;
        return config;
    }

protected:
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
