// Telling a device from its capability bitmaps, as sysfs writes them, before udev has run.
#include <gtest/gtest.h>

#include "platform/evdev/input_nodes.hpp"

namespace vostrel::evdev {
namespace {

TEST(Capabilities, TellMiceTouchpadsAndKeyboardsAsUdevDoes) {
    struct Row {
        const char* what;
        Capabilities capabilities;
        Kinds kinds;
    };
    // Bitmaps as read from real devices' /sys/class/input/inputN/capabilities (64-bit words).
    const Row rows[] = {
        {"USB mouse", {"17", "1f0000 0 0 0 0", "1943", "0"}, {true, false, false}},
        {"mouse with side buttons", {"17", "ff0000 0 0 0 0", "903", "0"}, {true, false, false}},
        {"keyboard",
         {"120013", "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe", "0", "0"},
         {false, false, true}},
        {"touchpad", {"b", "e520 10000 0 0 0 0", "0", "660800011000003"}, {false, true, false}},
        {"pen tablet", {"1b", "1c03 0 0 0 0 0", "0", "1000d000003"}, {false, false, false}},
        {"power button", {"3", "10000000000000 0", "0", "0"}, {false, false, false}},
        // Motion and no button: a pointing stick's other half, or a sensor.
        {"motion only", {"5", "0", "3", "0"}, {false, false, false}},
        // A keyboard with a pointing device in one node is both.
        {"keyboard with a trackpoint",
         {"17", "70000 0 0 0 fffffffffffffffe", "3", "0"},
         {true, false, true}},
        {"nothing readable", {"", "", "", ""}, {false, false, false}},
        {"garbage", {"zz", "x y", "q", "-"}, {false, false, false}},
    };
    for (const Row& row : rows) EXPECT_EQ(classify(row.capabilities), row.kinds) << row.what;
}

}  // namespace
}  // namespace vostrel::evdev
