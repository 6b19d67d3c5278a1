// What the evdev back end relies on from the kernel, on real uinput devices: run by
// scripts/vm-test.sh in a virtual machine (ctest label vm), skipped where /dev/uinput is missing.

#include <libudev.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uinput_devices.hpp"

namespace vostrel::testing {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<InputEvent>;

class UinputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!uinputAvailable(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(mouse.create(VirtualDevice::mouse("Vostrel Test Mouse"))) << mouse.error();
        ASSERT_TRUE(keyboard.create(VirtualDevice::keyboard("Vostrel Test Keys")))
            << keyboard.error();
    }

    VirtualDevice mouse;
    VirtualDevice keyboard;
};

// The udev properties of an event node, once udev has handled it.
std::string udevProperty(const std::string& node, const char* name) {
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0) return "no node";
    std::unique_ptr<udev, decltype(&udev_unref)> context(udev_new(), udev_unref);
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(
            udev_device_new_from_devnum(context.get(), 'c', info.st_rdev), udev_device_unref);
        if (device && udev_device_get_is_initialized(device.get())) {
            const char* value = udev_device_get_property_value(device.get(), name);
            return value != nullptr ? value : "unset";
        }
        std::this_thread::sleep_for(10ms);
    }
    return "not initialized by udev";
}

TEST_F(UinputTest, UdevClassifiesTheVirtualMouseAndKeyboard) {
    EXPECT_EQ(udevProperty(mouse.node(), "ID_INPUT_MOUSE"), "1");
    EXPECT_EQ(udevProperty(mouse.node(), "ID_INPUT_KEYBOARD"), "unset");
    EXPECT_EQ(udevProperty(keyboard.node(), "ID_INPUT_KEYBOARD"), "1");
    EXPECT_EQ(udevProperty(keyboard.node(), "ID_INPUT_MOUSE"), "unset");
}

struct FrameCase {
    const char* what;
    bool onKeyboard;
    Events frame;
};

TEST_F(UinputTest, AReaderGetsEachFrameAsWrittenAndInOrder) {
    const std::vector<FrameCase> cases = {
        {"primary press", false, {{EV_KEY, BTN_LEFT, 1}}},
        {"primary release", false, {{EV_KEY, BTN_LEFT, 0}}},
        {"side button", false, {{EV_KEY, BTN_SIDE, 1}}},
        {"task button", false, {{EV_KEY, BTN_TASK, 1}}},
        {"motion", false, {{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -3}}},
        {"wheel notch", false, {{EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}}},
        {"fraction of a notch", false, {{EV_REL, REL_HWHEEL_HI_RES, -30}}},
        {"chord down", true, {{EV_KEY, KEY_LEFTALT, 1}, {EV_KEY, KEY_LEFT, 1}}},
        {"chord up", true, {{EV_KEY, KEY_LEFT, 0}, {EV_KEY, KEY_LEFTALT, 0}}},
    };
    EventReader mouseReader, keyboardReader;
    ASSERT_TRUE(mouseReader.open(mouse.node())) << mouseReader.error();
    ASSERT_TRUE(keyboardReader.open(keyboard.node())) << keyboardReader.error();
    for (const FrameCase& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE((row.onKeyboard ? keyboard : mouse).write(row.frame));
        EXPECT_EQ(describe((row.onKeyboard ? keyboardReader : mouseReader).frame(1s)),
                  describe(row.frame));
    }
    // A button already down is not repeated: the kernel drops the duplicate frame.
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 1}}));
    EXPECT_EQ(describe(mouseReader.drain(50ms)), "{}");
    EXPECT_EQ(describe(keyboardReader.drain(50ms)), "{}");
}

TEST_F(UinputTest, AGrabTakesEveryEventFromOtherReadersUntilReleased) {
    EventReader bystander, grabber, second;
    ASSERT_TRUE(bystander.open(mouse.node()) && grabber.open(mouse.node()) &&
                second.open(mouse.node()));
    ASSERT_EQ(grabber.grab(), 0);
    EXPECT_EQ(second.grab(), EBUSY) << "a second grab of the same node";
    EXPECT_EQ(grabber.grab(), EBUSY) << "the holder grabbing again";

    const Events frames[] = {{{EV_KEY, BTN_SIDE, 1}},
                             {{EV_KEY, BTN_SIDE, 0}},
                             {{EV_REL, REL_X, 2}},
                             {{EV_REL, REL_WHEEL_HI_RES, 60}}};
    for (const Events& frame : frames) {
        ASSERT_TRUE(mouse.write(frame));
        EXPECT_EQ(describe(grabber.frame(1s)), describe(frame));
    }
    EXPECT_EQ(describe(bystander.drain(50ms)), "{}");
    EXPECT_EQ(describe(second.drain(0ms)), "{}");

    ASSERT_EQ(grabber.ungrab(), 0);
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_EXTRA, 1}}));
    EXPECT_EQ(describe(bystander.frame(1s)), "{BTN_EXTRA=1}");
    EXPECT_EQ(describe(grabber.frame(1s)), "{BTN_EXTRA=1}");
    EXPECT_EQ(second.grab(), 0) << "free again after the release";
}

// Why the tap waits until a mouse holds no button before it grabs: a button held at the grab
// has its release go to the grabber only, and stays down for everyone else.
TEST_F(UinputTest, AButtonHeldAtTheGrabStaysDownForOtherReaders) {
    EventReader bystander, grabber;
    ASSERT_TRUE(bystander.open(mouse.node()) && grabber.open(mouse.node()));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_RIGHT, 1}}));
    EXPECT_EQ(describe(bystander.frame(1s)), "{BTN_RIGHT=1}");
    EXPECT_TRUE(grabber.held(BTN_RIGHT));
    EXPECT_FALSE(grabber.held(BTN_LEFT));

    ASSERT_EQ(grabber.grab(), 0);
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_RIGHT, 0}}));
    // The press from before the grab is not kept for the grabber either.
    EXPECT_EQ(describe(grabber.drain(50ms)), "{BTN_RIGHT=0}");
    EXPECT_EQ(describe(bystander.drain(50ms)), "{}");
    EXPECT_FALSE(grabber.held(BTN_RIGHT));
}

// What a mouse held when it went away is never released by it: the tap releases it on the clone.
TEST_F(UinputTest, UnpluggingEndsEveryReaderAtOnceAndDropsWhatWasUnread) {
    EventReader grabber, reader;
    ASSERT_TRUE(grabber.open(mouse.node()) && reader.open(mouse.node()));
    ASSERT_EQ(grabber.grab(), 0);
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 1}}));
    ASSERT_EQ(describe(grabber.frame(1s)), "{BTN_LEFT=1}");
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 1}}));
    mouse.destroy();
    input_event event{};
    EXPECT_EQ(grabber.next(event, 1s), EventReader::Read::Gone);
    EXPECT_EQ(reader.next(event, 1s), EventReader::Read::Gone);
}

}  // namespace
}  // namespace vostrel::testing
