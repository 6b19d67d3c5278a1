#pragma once

// The real engine on the evdev back end with the test program as its main program, a virtual
// mouse made through uinput, and readers of the mouse (as a compositor reads it), of the
// engine's clone of it and of the engine's keyboard.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_host.hpp"
#include "model/action.hpp"
#include "model/chord.hpp"
#include "model/config.hpp"
#include "model/trigger.hpp"
#include "uinput_devices.hpp"

namespace vostrel::testing {

using namespace std::chrono_literals;

// Names and physical paths the engine gives its own devices.
inline constexpr const char* clonePhys = "vostrel-mouse/clone";
inline constexpr const char* keyboardPhys = "vostrel-mouse/keyboard";
inline constexpr const char* keyboardName = "Vostrel Mouse keyboard";
inline constexpr const char* pointerPhys = "vostrel-mouse/pointer";
inline constexpr const char* pointerName = "Vostrel Mouse pointer";
inline constexpr const char* mouseName = "Vostrel Engine Test Mouse";

// A configuration whose click of BTN_SIDE (system button 3) does `action`.
inline Config sideClick(Action action) {
    Config config;
    config.setup = true;
    config.profiles.at("*").rules = {{ruleKey(3, Trigger::click), std::move(action)}};
    return config;
}

class EngineOnEvdevTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!uinputAvailable(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(mouse.create(VirtualDevice::mouse(mouseName))) << mouse.error();
        ASSERT_TRUE(bystander.open(mouse.node())) << bystander.error();
    }

    // Starts the engine on the evdev back end and waits until it holds the mouse.
    void start(const Config& config) {
        host.store(config);
        ASSERT_TRUE(host.launch("", {"--input=evdev"})) << host.error();
        ASSERT_TRUE(host.waitFor(EngineMessage::status(true, true)))
            << "the engine did not report itself trusted and listening";
        const std::string cloneNode = eventNode(mouseName, clonePhys, 5s);
        const std::string keyboardNode = eventNode(keyboardName, keyboardPhys, 5s);
        ASSERT_FALSE(cloneNode.empty()) << "no clone of the mouse";
        ASSERT_FALSE(keyboardNode.empty()) << "no engine keyboard";
        ASSERT_TRUE(clone.open(cloneNode) && keyboard.open(keyboardNode));
        // Motion on the clone: the engine holds the mouse and reads it.
        for (int i = 0; i < 100 && clone.drain(20ms).empty(); ++i)
            ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 1}}));
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 1}}));
        ASSERT_EQ(describe(clone.drain(100ms)), "{REL_X=1}");
        bystander.drain(0ms);
    }

    void TearDown() override { host.shutdown(); }

    void click(std::uint16_t button) {
        ASSERT_TRUE(mouse.write({{EV_KEY, button, 1}}));
        ASSERT_TRUE(mouse.write({{EV_KEY, button, 0}}));
    }

    EngineHost host;
    VirtualDevice mouse;
    EventReader bystander, clone, keyboard;
};

}  // namespace vostrel::testing
