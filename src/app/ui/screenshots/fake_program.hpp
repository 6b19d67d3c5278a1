#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/controller/controller.hpp"
#include "fake_ports.hpp"
#include "link/engine_message.hpp"

namespace vostrel::testing {

// The main program's controller on fakes of every port and a manual clock, launched with an
// engine that has started: for looking at the views and testing them without a desktop.
class FakeProgram : public FakeControllerPorts {
public:
    explicit FakeProgram(Config config = Config{}) {
        preferences.values.clear();
        controller = std::make_unique<Controller>(ports(), std::move(config));
        controller->applicationDidFinishLaunching();
        if (!launcher.calls.empty()) launcher.calls.back().completion({engineProcess, {}});
        scheduler.drain();
        journal.take();
    }

    // The engine reports its permission and listener.
    void status(bool trusted, bool listening) {
        links.deliver(EngineMessage::status(trusted, listening));
        scheduler.drain();
    }
    void activate() { status(true, true); }
    void deliver(const EngineMessage& message) {
        links.deliver(message);
        scheduler.drain();
    }
    // A Space switch the desktop never confirmed, which leaves a diagnostic line.
    void unconfirmedSpaceSwitch() {
        deliver(EngineMessage::spaceRequested(124));
        scheduler.advance(std::chrono::seconds(2));
        scheduler.drain();
    }

    // A configuration past the walkthrough.
    static Config setUp() {
        Config config;
        config.setup = true;
        return config;
    }

    std::unique_ptr<Controller> controller;
};

}  // namespace vostrel::testing
