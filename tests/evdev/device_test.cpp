// The evdev tap and sink on real virtual devices. Needs /dev/uinput and udev: run in the
// virtual machine (scripts/vm-test.sh, label vm); elsewhere every test skips.
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <sys/ioctl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices.hpp"
#include "engine/executor.hpp"
#include "engine/input.hpp"
#include "fakes/fake_accessibility.hpp"
#include "fakes/fake_workspace.hpp"
#include "manual_scheduler.hpp"
#include "platform/evdev/evdev_event_sink.hpp"
#include "platform/evdev/evdev_event_tap.hpp"

namespace vostrel::evdev {
namespace {

using namespace std::chrono_literals;
using testing::Frames;
using testing::Reader;
using testing::VirtualDevice;
using Kind = VirtualDevice::Kind;

// The four modifier flags of these tests together: Shift 0x20000, Control 0x40000, Alt 0x80000 and
// Meta 0x100000 add up to 0x1E0000.
constexpr std::uint64_t allFour = 0x1E0000;

// What the tap told the handler, as "type button flags" lines; swallows the presses of the
// buttons asked for.
class Recorder {
public:
    // Fill this before the tap starts: the handler reads it on the tap's thread, and the tests
    // write it without taking the lock.
    std::vector<int> swallowing;

    // The handler keeps a pointer to this Recorder, so the Recorder must outlive the tap it is
    // given to. The fixture's member does, as each tap is a local of its test.
    EventTap::Handler handler() {
        return [this](MouseEventType type, const MouseEvent& event) {
            std::lock_guard lock(mutex_);
            // Button 3 pressed with no modifier becomes "25 3 0". The cast to unsigned is why the
            // tap notice appears as 4294967294 in the tests.
            told_.push_back(std::to_string(static_cast<unsigned>(type)) + " " +
                            std::to_string(event.button) + " " + std::to_string(event.flags));
            // True for presses alone. The release of a swallowed press is answered with false, and
            // the tap is still expected to keep it from the clone, so that no application sees a
            // release without its press.
            return isPress(type) && std::find(swallowing.begin(), swallowing.end(), event.button) !=
                                        swallowing.end();
        };
    }
    // A copy made under the lock, so a test can poll it while the tap's thread goes on adding
    // lines.
    std::vector<std::string> told() {
        std::lock_guard lock(mutex_);
        return told_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> told_;
};

class EvdevDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test's body from running, but the macro returns from this
        // function alone: a derived SetUp has to ask IsSkipped() before it goes on.
        if (std::string why; !vostrel::testing::uinputAvailable(why)) GTEST_SKIP() << why;
    }

    // A virtual mouse udev has marked as one, named after the test.
    std::unique_ptr<VirtualDevice> mouse(const char* suffix = "") {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name keeps the lookup by name on this test's own device. The clone bears the
        // same name, so nodeNamed() tells the two apart by their phys.
        auto device = std::make_unique<VirtualDevice>(
            Kind::mouse, std::string("Vostrel Test Mouse ") + info->name() + suffix);
        // EXPECT and not ASSERT, since a fatal assertion can only return from a void function.
        EXPECT_TRUE(device->ready());
        return device;
    }

    // The clone of a mouse, once the tap has made it.
    std::unique_ptr<Reader> clone(const VirtualDevice& of) {
        std::unique_ptr<Reader> reader;
        // Listed in sysfs before udev has given it its marks and its access.
        EXPECT_TRUE(testing::eventually([&] {
            // Each round looks the node up afresh and opens it anew, so a clone not yet marked as
            // a mouse, or not yet readable, is tried again until the time limit.
            auto found = testing::nodeNamed(of.name(), true);
            if (!found || !found->mouse) return false;
            reader = std::make_unique<Reader>(found->devnode);
            return reader->open();
        }));
        // With no clone found, callers still get a Reader they can use. Its descriptor is -1, so
        // read() waits out its quiet time and returns nothing, and the test fails on its
        // comparison instead of on a null pointer.
        if (!reader) reader = std::make_unique<Reader>("/nonexistent");
        return reader;
    }

    // A successful start does not mean that the mouse is grabbed already: the grab may come later,
    // so wait for the count. Events written before it would go to the mouse's own node and not to
    // the clone.
    bool start(EvdevEventTap& tap, int mice = 1) {
        if (!tap.start(recorder.handler())) return false;
        return testing::eventually([&] { return tap.grabbed() >= mice; });
    }

    Recorder recorder;
};

TEST_F(EvdevDeviceTest, WithNothingMappedEveryEventReachesTheCloneUnchanged) {
    auto device = mouse();
    // Opened before the grab, on the mouse's own node. While another descriptor holds the grab
    // this one receives nothing, which the end of the test relies on.
    Reader bystander(device->node());
    EvdevEventTap tap;
    ASSERT_TRUE(start(tap));
    // Open the clone before writing anything: an event node gives a reader only what happens after
    // it was opened.
    auto clone = this->clone(*device);
    const std::vector<Frames> frames = {
        {{EV_KEY, BTN_LEFT, 1}},
        {{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -3}},
        {{EV_KEY, BTN_LEFT, 0}},
        {{EV_REL, REL_WHEEL, 1}, {EV_REL, REL_WHEEL_HI_RES, 120}},
        {{EV_REL, REL_WHEEL_HI_RES, 30}},  // a fraction of a notch
        {{EV_REL, REL_HWHEEL, -1}, {EV_REL, REL_HWHEEL_HI_RES, -120}},
        {{EV_KEY, BTN_RIGHT, 1}, {EV_KEY, BTN_MIDDLE, 1}},
        {{EV_KEY, BTN_RIGHT, 0}, {EV_KEY, BTN_MIDDLE, 0}},
        {{EV_KEY, BTN_SIDE, 1}},
        {{EV_REL, REL_X, 1}},  // a drag
        {{EV_KEY, BTN_SIDE, 0}},
        {{EV_KEY, BTN_EXTRA, 1}},
        {{EV_KEY, BTN_EXTRA, 0}},
        {{EV_KEY, BTN_TASK, 1}},
        {{EV_KEY, BTN_TASK, 0}},
    };
    // The frames laid end to end, each closed by the report that write() adds. The first two
    // become five events: the press, a report, X, Y, a report. Comparing with the reports in place
    // also proves that the tap neither splits nor joins frames.
    Frames expected;
    for (const auto& frame : frames) {
        device->write(frame);
        expected.insert(expected.end(), frame.begin(), frame.end());
        expected.push_back({EV_SYN, SYN_REPORT, 0});
    }
    EXPECT_EQ(clone->read(), expected);
    // The clone is the mouse to the applications: its identity and every capability.
    {
        const auto node = testing::nodeNamed(device->name(), true);
        ASSERT_TRUE(node);
        const int fd = ::open(node->devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // libevdev only borrows the descriptor, so freeing the twin and closing the descriptor are
        // two separate steps.
        libevdev* twin = nullptr;
        ASSERT_EQ(libevdev_new_from_fd(fd, &twin), 0);
        EXPECT_EQ(libevdev_get_name(twin), device->name());
        EXPECT_EQ(libevdev_get_id_bustype(twin), BUS_USB);
        EXPECT_EQ(libevdev_get_id_vendor(twin), 0x1234);
        EXPECT_EQ(libevdev_get_id_product(twin), 0x5678);
        // These codes are consecutive, 0x110 to 0x117, so the loop also covers BTN_FORWARD and
        // BTN_BACK, which no frame above presses.
        for (unsigned code = BTN_LEFT; code <= BTN_TASK; ++code)
            EXPECT_TRUE(libevdev_has_event_code(twin, EV_KEY, code)) << code;
        for (unsigned code :
             {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
            EXPECT_TRUE(libevdev_has_event_code(twin, EV_REL, code)) << code;
        libevdev_free(twin);
        ::close(fd);
    }
    // Grabbed: the applications see the clone alone.
    EXPECT_TRUE(bystander.read(50ms).empty());
    // Six buttons, each pressed and released, make 12. Motion and wheel add nothing, not even the
    // drag with BTN_SIDE down, because no button is followed here.
    EXPECT_EQ(recorder.told().size(), 12u);
    EXPECT_EQ(recorder.told().front(), "1 0 0");
}

TEST_F(EvdevDeviceTest, SwallowedClickNeverReachesTheClone) {
    auto device = mouse();
    // The handler's button 3 is BTN_SIDE.
    recorder.swallowing = {3};
    EvdevEventTap tap;
    ASSERT_TRUE(start(tap));
    auto clone = this->clone(*device);
    // Press and motion share one frame: the tap must take out the press alone and let the motion
    // through.
    device->write({{EV_KEY, BTN_SIDE, 1}, {EV_REL, REL_X, 2}});
    device->button(BTN_SIDE, false);
    device->button(BTN_LEFT, true);
    device->button(BTN_LEFT, false);
    // Compared without reports, so the test does not settle whether a frame emptied by swallowing
    // still sends one.
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_REL, REL_X, 2}, {EV_KEY, BTN_LEFT, 1}, {EV_KEY, BTN_LEFT, 0}}));
    // The handler hears of the release as well, though the clone gets neither half of the click.
    EXPECT_EQ(recorder.told(), (std::vector<std::string>{"25 3 0", "26 3 0", "1 0 0", "2 0 0"}));
}

// BTN_SIDE followed: its press swallowed, its motion kept back from the clone while it is held
// (the wheel still passes), and at its release given back in one frame or dropped. A button
// not followed, held meanwhile, moves the pointer at once and tells the handler nothing.
TEST_F(EvdevDeviceTest, FollowedMotionIsKeptThenGivenBackOrDropped) {
    auto device = mouse();
    // Atomic because the handler uses both on the tap's thread while the test sets one and reads
    // the other.
    std::atomic<TapDecision::Kept> atRelease{TapDecision::Kept::giveBack};
    std::atomic<int> moves{0};
    const EventTap::Handler handler = [&](MouseEventType type, const MouseEvent& event) {
        if (type == MouseEventType::mouseMoved) {
            ++moves;
            return TapDecision(true);
        }
        // Press and release of button 3 are both swallowed. What becomes of the kept motion is
        // decided at the release alone, so `kept` is left at its default for a press.
        TapDecision decision(event.button == 3);
        if (!isPress(type)) decision.kept = atRelease.load();
        return decision;
    };
    EvdevEventTap tap;
    // Started directly, as the fixture's start() would install the recorder's handler instead of
    // this one.
    ASSERT_TRUE(tap.start(handler));
    ASSERT_TRUE(testing::eventually([&] { return tap.grabbed() == 1; }));
    ButtonSet followed;
    followed.set(3);
    tap.follow(followed);
    auto clone = this->clone(*device);
    for (const auto kept : {TapDecision::Kept::giveBack, TapDecision::Kept::drop}) {
        atRelease = kept;
        // The motion sits behind the press in the same frame and is already kept back: following
        // begins with the event, not with the next frame.
        device->write({{EV_KEY, BTN_SIDE, 1}, {EV_REL, REL_X, 3}});
        device->write({{EV_REL, REL_Y, -2}, {EV_REL, REL_WHEEL, 1}});
        device->write({{EV_REL, REL_X, 1}, {EV_REL, REL_Y, -1}});
        // Three frames went in and one comes out. The second loses its Y and keeps its wheel step;
        // the first and third are left empty and send not even a report.
        EXPECT_EQ(clone->read(), (Frames{{EV_REL, REL_WHEEL, 1}, {EV_SYN, SYN_REPORT, 0}}));
        device->button(BTN_SIDE, false);
        // The kept motion is summed per axis: X is 3 + 1 = 4 and Y is -2 - 1 = -3.
        if (kept == TapDecision::Kept::giveBack)
            EXPECT_EQ(clone->read(),
                      (Frames{{EV_REL, REL_X, 4}, {EV_REL, REL_Y, -3}, {EV_SYN, SYN_REPORT, 0}}));
        else
            EXPECT_EQ(clone->read(), Frames{});
    }
    // The handler is told once per frame with motion, not once per axis: three such frames in each
    // of two rounds make 6. Counting axes would give 8.
    EXPECT_EQ(moves.load(), 6);
    device->button(BTN_EXTRA, true);
    device->write({{EV_REL, REL_X, 2}});
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_EXTRA, 1}, {EV_REL, REL_X, 2}}));
    device->button(BTN_EXTRA, false);
    (void)clone->read();
    EXPECT_EQ(moves.load(), 6);
}

TEST_F(EvdevDeviceTest, ModifiersAreReadFromTheKeyboardsForTheEmergency) {
    VirtualDevice keyboard(Kind::keyboard, "Vostrel Test Keyboard");
    ASSERT_TRUE(keyboard.ready());
    auto device = mouse();
    EvdevEventTap tap;
    ASSERT_TRUE(start(tap));
    auto clone = this->clone(*device);
    // Left and right keys are mixed on purpose: either side must set the same flag.
    keyboard.write({{EV_KEY, KEY_LEFTCTRL, 1},
                    {EV_KEY, KEY_RIGHTALT, 1},
                    {EV_KEY, KEY_LEFTSHIFT, 1},
                    {EV_KEY, KEY_LEFTMETA, 1}});
    {
        // The test's own look at the keyboards, before the click: it proves that the four keys are
        // down by now, so a wrong flag in the handler's line cannot be blamed on keys that came
        // late.
        Keyboards keyboards;
        keyboards.refresh(testing::nodesNow());
        EXPECT_EQ(keyboards.flags(), allFour);
    }
    device->button(BTN_LEFT, true);
    // Held until the click has come through, as a hand holds them.
    EXPECT_EQ(testing::withoutReports(clone->read()), (Frames{{EV_KEY, BTN_LEFT, 1}}));
    // Modifiers up before the button, so the button's release must be told with no flags: they are
    // read anew for each event, not remembered from the press.
    keyboard.write({{EV_KEY, KEY_LEFTCTRL, 0},
                    {EV_KEY, KEY_RIGHTALT, 0},
                    {EV_KEY, KEY_LEFTSHIFT, 0},
                    {EV_KEY, KEY_LEFTMETA, 0}});
    device->button(BTN_LEFT, false);
    (void)clone->read();
    EXPECT_EQ(recorder.told(),
              (std::vector<std::string>{"1 0 " + std::to_string(allFour), "2 0 0"}));
}

TEST_F(EvdevDeviceTest, AMouseThatArrivesIsGrabbedToo) {
    EvdevEventTap tap;
    // Starting with no virtual mouse plugged in must succeed. The fixture's start() would wait
    // here for a grab that cannot come yet.
    ASSERT_TRUE(tap.start(recorder.handler()));
    auto device = mouse();
    ASSERT_TRUE(testing::eventually([&] { return tap.grabbed() == 1; }));
    auto clone = this->clone(*device);
    device->button(BTN_EXTRA, true);
    device->button(BTN_EXTRA, false);
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_EXTRA, 1}, {EV_KEY, BTN_EXTRA, 0}}));
}

TEST_F(EvdevDeviceTest, UnplugMidClickLeavesNothingHeld) {
    auto device = mouse();
    EvdevEventTap tap;
    ASSERT_TRUE(start(tap));
    auto clone = this->clone(*device);
    device->button(BTN_SIDE, true);
    device->write({{EV_REL, REL_X, 3}});
    // This read also empties the clone's queue, so the next one can hold only what the unplugging
    // causes.
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_SIDE, 1}, {EV_REL, REL_X, 3}}));
    device->unplug();
    // The clone lets go of the button before it goes.
    EXPECT_EQ(testing::withoutReports(clone->read()), (Frames{{EV_KEY, BTN_SIDE, 0}}));
    // gone() changes only inside read(), when the node answers ENODEV, so the condition has to
    // keep reading.
    EXPECT_TRUE(testing::eventually([&] { return clone->read(10ms).empty() && clone->gone(); }));
    EXPECT_TRUE(testing::eventually([&] { return tap.grabbed() == 0; }));
    EXPECT_EQ(recorder.told().back(), "4294967294 0 0");  // the tap notice
}

TEST_F(EvdevDeviceTest, LostEventsGiveATapNoticeAndTheCloneLetsGo) {
    auto device = mouse();
    // The handler holds the tap thread at the extra button's press, long enough for the
    // mouse's buffer to overflow behind it.
    std::atomic<bool> blocking{true};
    EvdevEventTap tap;
    // The event is recorded before the handler blocks. Two lines told therefore mean that the
    // tap's thread is about to wait or waiting, with both presses behind it.
    ASSERT_TRUE(tap.start([&](MouseEventType type, const MouseEvent& event) {
        (void)recorder.handler()(type, event);
        if (isPress(type) && event.button == 4)
            while (blocking) std::this_thread::sleep_for(1ms);
        return false;
    }));
    ASSERT_TRUE(testing::eventually([&] { return tap.grabbed() == 1; }));
    auto clone = this->clone(*device);
    device->button(BTN_SIDE, true);
    device->button(BTN_EXTRA, true);
    ASSERT_TRUE(testing::eventually([&] { return recorder.told().size() == 2; }));
    // Each write queues a motion and a report, 2000 events in all, while the tap's thread reads
    // none of them.
    for (int i = 0; i < 1000; ++i) device->write({{EV_REL, REL_X, 1}});
    blocking = false;
    // No button is followed, so the motion tells the handler nothing and the third line has to be
    // the notice.
    ASSERT_TRUE(testing::eventually([&] { return recorder.told().size() >= 3; }));
    EXPECT_EQ(recorder.told()[2], "4294967294 0 0");  // the tap notice
    // Whatever the clone held is let go of.
    const auto events = clone->read();
    Frames keys;
    for (const auto& event : events)
        if (event.type == EV_KEY) keys.push_back(event);
    // How much motion reached the clone depends on timing, so only the keys are compared, and of
    // those the last two. The check comes first because stepping two back from the end needs two
    // elements.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(Frames(keys.end() - 2, keys.end()),
              (Frames{{EV_KEY, BTN_SIDE, 0}, {EV_KEY, BTN_EXTRA, 0}}));
    // The tap carries on.
    device->button(BTN_TASK, true);
    device->button(BTN_TASK, false);
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_TASK, 1}, {EV_KEY, BTN_TASK, 0}}));
}

TEST_F(EvdevDeviceTest, AButtonHeldWhenTheTapStartsIsReleasedNormally) {
    auto device = mouse();
    Reader bystander(device->node());
    device->button(BTN_EXTRA, true);
    // Besides checking the press, this read makes sure it has gone through before the tap starts.
    ASSERT_EQ(testing::withoutReports(bystander.read()), (Frames{{EV_KEY, BTN_EXTRA, 1}}));
    EvdevEventTap tap(20ms);
    ASSERT_TRUE(tap.start(recorder.handler()));
    // Starting succeeds with nothing grabbed. A grab now would send the coming release to the tap
    // alone, and whoever saw the press on the mouse's own node would think the button held for
    // good.
    EXPECT_EQ(tap.grabbed(), 0);  // waits for the button
    device->button(BTN_EXTRA, false);
    EXPECT_EQ(testing::withoutReports(bystander.read()), (Frames{{EV_KEY, BTN_EXTRA, 0}}));
    ASSERT_TRUE(testing::eventually([&] { return tap.grabbed() == 1; }));
    auto clone = this->clone(*device);
    device->button(BTN_EXTRA, true);
    device->button(BTN_EXTRA, false);
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_EXTRA, 1}, {EV_KEY, BTN_EXTRA, 0}}));
    EXPECT_TRUE(bystander.read(50ms).empty());
}

TEST_F(EvdevDeviceTest, AMouseAnotherProgramHoldsMakesStartFailWithASentence) {
    auto device = mouse();
    const int other = ::open(device->node().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // A grab belongs to one open descriptor, so this second one stands in for the other program.
    // Closing it ends the grab.
    ASSERT_EQ(ioctl(other, EVIOCGRAB, 1), 0);
    EvdevEventTap tap;
    EXPECT_FALSE(tap.start(recorder.handler()));
    EXPECT_FALSE(tap.running());
    EXPECT_EQ(tap.error(), "Another program holds the mouse “" + device->name() +
                               "”, so Vostrel Mouse can’t watch it.");
    ::close(other);
    // Nothing is left behind: no clone.
    EXPECT_FALSE(testing::nodeNamed(device->name(), true));
    // The same tap object can be started again after a failed start.
    EXPECT_TRUE(start(tap));
}

TEST_F(EvdevDeviceTest, StoppingLeavesNothingDownAndNoDeviceBehind) {
    auto device = mouse();
    Reader bystander(device->node());
    EvdevEventTap tap;
    ASSERT_TRUE(start(tap));
    auto clone = this->clone(*device);
    device->button(BTN_SIDE, true);
    device->button(BTN_RIGHT, true);
    (void)clone->read();
    // Read as a compositor reads, while the tap stops.
    Frames released;
    // The reader must be at work before stop() is called: once the clone is removed its node
    // answers ENODEV, and releases still unread are lost. The long quiet time costs little, as
    // that answer ends the read early.
    std::thread reading([&] { released = testing::withoutReports(clone->read(1000ms)); });
    tap.stop();
    EXPECT_FALSE(tap.running());
    reading.join();
    // Released in the order of their codes, BTN_RIGHT (0x111) before BTN_SIDE (0x113), though they
    // were pressed the other way round.
    EXPECT_EQ(released, (Frames{{EV_KEY, BTN_RIGHT, 0}, {EV_KEY, BTN_SIDE, 0}}));
    EXPECT_TRUE(testing::eventually([&] { return !testing::nodeNamed(device->name(), true); }));
    // No longer grabbed.
    (void)bystander.read(10ms);
    // The mouse's own button was down all along; only the clone had let go of it. Its release now
    // reaches the mouse's own node again.
    device->button(BTN_SIDE, false);
    EXPECT_EQ(testing::withoutReports(bystander.read()), (Frames{{EV_KEY, BTN_SIDE, 0}}));
}

// The engine's Input decides on the real tap: a mapped button's click is kept from the
// applications, and reported; while detecting, nothing is kept.
TEST_F(EvdevDeviceTest, InputKeepsAMappedClickAndDetectionKeepsNothing) {
    auto device = mouse();
    vostrel::testing::ManualScheduler scheduler;
    EvdevEventTap tap;
    auto input = Input::create(scheduler, tap);
    std::vector<std::string> received;
    input->receive = [&](const Press& press, MouseEventType type, double) {
        received.push_back(std::to_string(press.button) + (isPress(type) ? " down" : " up"));
    };
    Config config;
    config.setup = true;
    // The rule's key starts with the button's number, so this maps BTN_SIDE and leaves BTN_EXTRA,
    // button 4, without a rule.
    config.profiles.at("*").rules["3/Single click"] = Action::preset("Copy");
    input->update(config, "*", false);
    ASSERT_TRUE(input->start());
    ASSERT_TRUE(testing::eventually([&] { return tap.grabbed() == 1; }));
    auto clone = this->clone(*device);
    device->button(BTN_SIDE, true);
    device->button(BTN_SIDE, false);
    device->button(BTN_EXTRA, true);
    device->button(BTN_EXTRA, false);
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_EXTRA, 1}, {EV_KEY, BTN_EXTRA, 0}}));
    // Drained before the reports are looked at. Both buttons are in them, also the one with no
    // rule, whose click went through to the clone.
    scheduler.drain();
    EXPECT_EQ(received, (std::vector<std::string>{"3 down", "3 up", "4 down", "4 up"}));

    // The last argument turns detection on. The rule for button 3 is still in place, yet its click
    // must now pass.
    input->update(config, "*", true);
    device->button(BTN_SIDE, true);
    device->button(BTN_SIDE, false);
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_SIDE, 1}, {EV_KEY, BTN_SIDE, 0}}));
    input->stop();
}

// ---- the sink

class EvdevSinkTest : public EvdevDeviceTest {
protected:
    void SetUp() override {
        EvdevDeviceTest::SetUp();
        // The base's skip ended only the base's SetUp; without this check the sink would be opened
        // on a machine that cannot make one.
        if (IsSkipped()) return;
        std::string error;
        sink = EvdevEventSink::open(error);
        ASSERT_TRUE(sink) << error;
        // udev grants access some time after the node appears, and a Reader tries to open it just
        // once.
        ASSERT_TRUE(
            testing::eventually([&] { return ::access(sink->devnode().c_str(), R_OK) == 0; }));
        keys = std::make_unique<Reader>(sink->devnode());
        ASSERT_TRUE(keys->open());
    }

    // The events for keys sent one to a report: {KEY_C, 1}, {KEY_C, 0} becomes four events, each
    // key followed by its own SYN_REPORT.
    static Frames typed(std::initializer_list<std::pair<int, int>> keys) {
        Frames frames;
        for (const auto& [code, value] : keys) {
            frames.push_back({EV_KEY, static_cast<std::uint16_t>(code), value});
            frames.push_back({EV_SYN, SYN_REPORT, 0});
        }
        return frames;
    }

    std::unique_ptr<EvdevEventSink> sink;
    std::unique_ptr<Reader> keys;
    vostrel::testing::ManualScheduler scheduler;
    vostrel::testing::FakeWorkspace workspace;
    vostrel::testing::FakeAccessibility accessibility;
};

TEST_F(EvdevSinkTest, PresetsChordsAndMediaKeysArriveOneReportPerKey) {
    auto executor = Executor::create(scheduler, *sink, workspace, accessibility);
    executor->run(Action::preset("Copy"));
    EXPECT_EQ(keys->read(), typed({{KEY_LEFTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0}, {KEY_LEFTCTRL, 0}}));
    // 0x120000 is Shift 0x20000 plus Meta 0x100000, and key 17 arrives as KEY_T. Unlike the
    // presets, this action needs the scheduler drained before its keys are compared.
    executor->run(Action::keys({Chord{17, 0x120000, "⇧⌘T"}}));  // sent as recorded
    scheduler.drain();
    // Modifiers go down before the key and come up after it in reverse order, so the key is never
    // down without them.
    EXPECT_EQ(keys->read(), typed({{KEY_LEFTSHIFT, 1},
                                   {KEY_LEFTMETA, 1},
                                   {KEY_T, 1},
                                   {KEY_T, 0},
                                   {KEY_LEFTMETA, 0},
                                   {KEY_LEFTSHIFT, 0}}));
    executor->run(Action::preset("Play or pause"));
    EXPECT_EQ(keys->read(), typed({{KEY_PLAYPAUSE, 1}, {KEY_PLAYPAUSE, 0}}));
    executor->run(Action::preset("Next desktop"));
    EXPECT_EQ(keys->read(), typed({{KEY_LEFTCTRL, 1},
                                   {KEY_LEFTALT, 1},
                                   {KEY_RIGHT, 1},
                                   {KEY_RIGHT, 0},
                                   {KEY_LEFTALT, 0},
                                   {KEY_LEFTCTRL, 0}}));
    executor->run(Action::preset("Show desktop"));
    EXPECT_EQ(keys->read(), typed({{KEY_LEFTMETA, 1}, {KEY_D, 1}, {KEY_D, 0}, {KEY_LEFTMETA, 0}}));
}

// Through the sink's own pointer: a middle click and wheel notches as a real mouse gives them,
// and a pointer the tap does not take for the user's.
TEST_F(EvdevSinkTest, ClickAndScrollActionsArriveOnTheSinksPointer) {
    // The pointer's path can be empty at first, so it is tested before the access check.
    ASSERT_TRUE(testing::eventually([&] {
        return !sink->pointerDevnode().empty() && ::access(sink->pointerDevnode().c_str(), R_OK) == 0;
    }));
    Reader pointer(sink->pointerDevnode());
    ASSERT_TRUE(pointer.open());
    auto executor = Executor::create(scheduler, *sink, workspace, accessibility);
    executor->run(Action::click(2));
    EXPECT_EQ(pointer.read(), typed({{BTN_MIDDLE, 1}, {BTN_MIDDLE, 0}}));
    executor->run(Action::scroll(Action::Scroll::Direction::down, 2));
    using Frame = vostrel::testing::InputEvent;
    const Frame down{EV_REL, REL_WHEEL, -1}, fine{EV_REL, REL_WHEEL_HI_RES, -120};
    const Frame report{EV_SYN, SYN_REPORT, 0};
    // Two notches are two frames of three events: a wheel step of -1, the same step in high
    // resolution as -120, and a report.
    EXPECT_EQ(pointer.read(), (Frames{down, fine, report, down, fine, report}));
    executor->run(Action::scroll(Action::Scroll::Direction::right, 1));
    EXPECT_EQ(pointer.read(),
              (Frames{{EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}, report}));
    // The click and the scrolling must leave the sink's keyboard silent.
    EXPECT_TRUE(keys->read().empty());
}

TEST_F(EvdevSinkTest, AModifierTheUserHoldsIsNeitherPressedNorReleased) {
    VirtualDevice keyboard(Kind::keyboard, "Vostrel Test Keyboard");
    ASSERT_TRUE(keyboard.ready());
    keyboard.write({{EV_KEY, KEY_RIGHTCTRL, 1}});
    // Wait until the sink sees the key held; an action run sooner could press a Control of its
    // own. The right-hand key gives the same 0x40000 as the left.
    ASSERT_TRUE(testing::eventually([&] { return sink->held() == 0x40000u; }));
    auto executor = Executor::create(scheduler, *sink, workspace, accessibility);
    executor->run(Action::preset("Copy"));
    executor->run(Action::keys({Chord{0, 0x40000, "⌃A"}}));
    scheduler.drain();
    // Both actions want Control, and the user's own is already down: pressing it again is
    // needless, and releasing it would take it from under the user's finger.
    EXPECT_EQ(keys->read(), typed({{KEY_C, 1}, {KEY_C, 0}, {KEY_A, 1}, {KEY_A, 0}}));
    keyboard.write({{EV_KEY, KEY_RIGHTCTRL, 0}});
    EXPECT_TRUE(testing::eventually([&] { return sink->held() == 0u; }));
}

TEST_F(EvdevSinkTest, KeyboardsThatComeAndGoAreFollowed) {
    // The sink lists the keyboards again only when udev reports a change.
    EXPECT_EQ(sink->held(), 0u);
    auto first = std::make_unique<VirtualDevice>(Kind::keyboard, "Vostrel Test Keyboard");
    ASSERT_TRUE(first->ready());
    first->write({{EV_KEY, KEY_LEFTSHIFT, 1}});
    ASSERT_TRUE(testing::eventually([&] { return sink->held() == 0x20000u; }));
    // The test writes no release for Shift, so the flag has to fall because the keyboard is gone.
    first.reset();  // unplugged with Shift down
    EXPECT_TRUE(testing::eventually([&] { return sink->held() == 0u; }));
    VirtualDevice second(Kind::keyboard, "Vostrel Test Keyboard 2");
    ASSERT_TRUE(second.ready());
    second.write({{EV_KEY, KEY_RIGHTALT, 1}});
    EXPECT_TRUE(testing::eventually([&] { return sink->held() == 0x80000u; }));
    second.write({{EV_KEY, KEY_RIGHTALT, 0}});
}

TEST_F(EvdevSinkTest, AKeyboardInTheNodeOfOneUnpluggedMeanwhileIsFollowed) {
    // The kernel gives the next device the lowest free node: a keyboard plugged in right after
    // another went has its node, and the sink, which has not looked since, must not take the
    // old keyboard's descriptor for the new one.
    auto first = std::make_unique<VirtualDevice>(Kind::keyboard, "Vostrel Test Keyboard");
    ASSERT_TRUE(first->ready());
    first->write({{EV_KEY, KEY_LEFTSHIFT, 1}});
    ASSERT_TRUE(testing::eventually([&] { return sink->held() == 0x20000u; }));
    // A copy, since the path is needed after the device that holds it is destroyed.
    const std::string node = first->node();
    // Do not call held() between here and the second keyboard's key press: the sink must meet the
    // new keyboard without having noticed that the old one left.
    first.reset();
    VirtualDevice second(Kind::keyboard, "Vostrel Test Keyboard 2");
    ASSERT_TRUE(second.ready());
    // The test means something only if the node is reused, so another node stops it here.
    ASSERT_EQ(second.node(), node) << "the kernel gave the second keyboard another node";
    second.write({{EV_KEY, KEY_RIGHTALT, 1}});
    // Exactly Alt: the first keyboard's Shift must not linger beside it.
    EXPECT_TRUE(testing::eventually([&] { return sink->held() == 0x80000u; }));
    second.write({{EV_KEY, KEY_RIGHTALT, 0}});
}

TEST_F(EvdevSinkTest, TheVirtualKeyboardIsNotTheUsers) {
    // Its own keys never count as held, and the tap never takes it for a mouse or keyboard.
    sink->postChord({{59, true, 0x40000}});
    EXPECT_EQ(sink->held(), 0u);
    sink->postChord({{59, false, 0}});
    // Without this the test would pass when the virtual keyboard is not listed at all, as the loop
    // would then check nothing.
    bool found = false;
    for (const auto& each : testing::nodesNow())
        if (each.name == keyboardName) {
            found = true;
            EXPECT_FALSE(isUserKeyboard(each.marks()));
        }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vostrel::evdev
