// The input broker's checks on real devices: a mouse's node is handed over read only and reads
// the mouse; a keyboard, a twin and a missing node are not; the modifiers come as four bits.
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <sys/socket.h>

#include <thread>

#include "devices.hpp"
#include "platform/broker/server.hpp"
#include "platform/broker/udev_devices.hpp"
#include "platform/evdev/evdev_event_tap.hpp"
#include "platform/evdev/input_access.hpp"
#include "platform/evdev/uinput.hpp"

namespace vostrel::evdev {
namespace {

using namespace testing;
using broker::Status;

std::uint32_t numberOf(const std::string& node) {
    return static_cast<std::uint32_t>(std::stoul(node.substr(node.rfind("event") + 5)));
}

class BrokerDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!vostrel::testing::uinputAvailable(why)) GTEST_SKIP() << why;
    }
};

TEST_F(BrokerDevicesTest, OnlyTheUsersMiceAreHandedOverAndReadOnly) {
    VirtualDevice mouse(VirtualDevice::Kind::mouse, "Vostrel Broker Mouse");
    VirtualDevice keyboard(VirtualDevice::Kind::keyboard, "Vostrel Broker Keyboard");
    ASSERT_TRUE(mouse.ready() && keyboard.ready());
    // A twin as the engine makes it: the mouse's name, Vostrel's physical path.
    libevdev* description = libevdev_new();
    libevdev_set_name(description, "Vostrel Broker Mouse");
    libevdev_enable_event_code(description, EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_code(description, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(description, EV_REL, REL_Y, nullptr);
    auto twin = Uinput::create(directAccess().openUinput(), description, clonePhys);
    libevdev_free(description);
    ASSERT_TRUE(twin);
    std::optional<InputNode> twinNode;
    ASSERT_TRUE(eventually([&] { return (twinNode = nodeNamed("Vostrel Broker Mouse", true)) &&
                                        twinNode->mouse; }));

    auto devices = broker::machineDevices();
    Status status = Status::failed;
    const Descriptor fd = devices->openMouse(numberOf(mouse.node()), status);
    ASSERT_EQ(status, Status::ok);
    ASSERT_TRUE(fd);
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_ACCMODE, O_RDONLY);
    mouse.button(BTN_SIDE, true);
    input_event event{};
    ASSERT_TRUE(eventually([&] { return ::read(fd.get(), &event, sizeof event) == sizeof event; }));
    EXPECT_EQ(event.type, EV_KEY);
    EXPECT_EQ(event.code, BTN_SIDE);

    const struct {
        const char* what;
        std::uint32_t number;
        Status status;
    } refused[] = {
        {"a keyboard asked as a mouse", numberOf(keyboard.node()), Status::refused},
        {"a twin", numberOf(twinNode->devnode), Status::refused},
        {"a node that is not there", broker::eventNodeLimit - 1, Status::failed},
    };
    for (const auto& c : refused) {
        Status got = Status::ok;
        EXPECT_FALSE(devices->openMouse(c.number, got)) << c.what;
        EXPECT_EQ(got, c.status) << c.what;
    }
    EXPECT_TRUE(devices->openUinput());
    const auto access = devices->access();
    EXPECT_EQ(access.bits & (broker::uinputExistsBit | broker::uinputWritableBit),
              broker::uinputExistsBit | broker::uinputWritableBit);
    EXPECT_GE(access.value & 0xFFFF, 1u);  // the test mouse, not its twin
}

TEST_F(BrokerDevicesTest, TheModifiersOfAKeyboardThatArrivesComeAsFourBits) {
    auto devices = broker::machineDevices();
    EXPECT_EQ(devices->modifiers(), 0);
    VirtualDevice keyboard(VirtualDevice::Kind::keyboard, "Vostrel Broker Later Keyboard");
    ASSERT_TRUE(keyboard.ready());
    keyboard.write({{EV_KEY, KEY_LEFTCTRL, 1}, {EV_KEY, KEY_RIGHTSHIFT, 1}});
    EXPECT_TRUE(eventually(
        [&] { return devices->modifiers() == (broker::controlBit | broker::shiftBit); }));
    keyboard.write({{EV_KEY, KEY_LEFTCTRL, 0}, {EV_KEY, KEY_RIGHTSHIFT, 0}});
    EXPECT_TRUE(eventually([&] { return devices->modifiers() == 0; }));
}

// The real broker's serving on the machine's devices, on a socket pair in this process.
class InProcessBroker {
public:
    InProcessBroker() {
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_) != 0) return;
        thread_ = std::thread([server = ends_[1]] {
            auto devices = broker::machineDevices();
            (void)broker::serve(server, *devices);
        });
    }
    ~InProcessBroker() {
        if (ends_[1] < 0) return;
        ::shutdown(ends_[1], SHUT_RDWR);
        thread_.join();
        ::close(ends_[1]);
    }
    InProcessBroker(const InProcessBroker&) = delete;
    InProcessBroker& operator=(const InProcessBroker&) = delete;

    // The engine's end.
    Descriptor engineEnd() { return Descriptor(std::exchange(ends_[0], -1)); }

private:
    int ends_[2] = {-1, -1};
    std::thread thread_;
};

// A mouse plugged in that udev holds up for seconds after giving its node the group ("Slow"
// in the name, see the guest's rules): the tap takes it from the kernel's notice through the
// broker, which finds udev's word of the node written with its group, long before udev tells.
TEST_F(BrokerDevicesTest, AMousePluggedInIsGrabbedThroughTheBrokerBeforeUdevTells) {
    InProcessBroker broker;
    BrokerAccess access(broker.engineEnd());
    EvdevEventTap tap(0ms, access);
    ASSERT_TRUE(tap.start([](MouseEventType, const MouseEvent&) { return TapDecision{}; }))
        << tap.error();
    const int before = tap.grabbed();
    vostrel::testing::UdevWord udev;
    vostrel::testing::VirtualDevice slow;
    const auto plugged = std::chrono::steady_clock::now();
    ASSERT_TRUE(slow.create(vostrel::testing::VirtualDevice::mouse("Vostrel Slow Broker Mouse")))
        << slow.error();
    ASSERT_TRUE(eventually([&] { return tap.grabbed() == before + 1; }, 2s))
        << "the plugged mouse was not grabbed";
    const std::chrono::duration<double, std::milli> grabbed =
        std::chrono::steady_clock::now() - plugged;
    EXPECT_FALSE(udev.added(slow.node(), 0ms)) << "grabbed only once udev told of the mouse";
    RecordProperty("plugged_to_grab_ms", static_cast<int>(grabbed.count()));
    std::printf("plugged mouse through the broker: grabbed %.1f ms after its node was made\n",
                grabbed.count());
    // The fixture holds udev up indeed.
    const auto told = udev.added(slow.node(), 10s);
    ASSERT_TRUE(told) << "udev never told of the plugged mouse";
    EXPECT_GT(*told - plugged, 2s) << "the guest's slow rule did not hold udev up";
    tap.stop();
}

}  // namespace
}  // namespace vostrel::evdev
