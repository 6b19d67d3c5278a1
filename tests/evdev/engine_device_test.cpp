// The real engine on the evdev back end, with real virtual devices; only the link, the
// process, the preferences and the desktop are fakes. Needs /dev/uinput (label vm).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "devices.hpp"
#include "engine/mouse_engine.hpp"
#include "fake_preferences.hpp"
#include "fakes/fake_accessibility.hpp"
#include "fakes/fake_link.hpp"
#include "fakes/fake_process.hpp"
#include "fakes/fake_workspace.hpp"
#include "manual_scheduler.hpp"
#include "model/json.hpp"
#include "platform/evdev/evdev_event_sink.hpp"
#include "platform/evdev/evdev_event_tap.hpp"

namespace vostrel::evdev {
namespace {

using namespace std::chrono_literals;
using testing::Frames;
using testing::Reader;
using testing::VirtualDevice;
using Kind = VirtualDevice::Kind;

// The same number keys the fake process table and goes as text into the launch arguments, so the
// two cannot drift apart.
constexpr std::int32_t hostPid = 4242;

// Button 3 (BTN_SIDE): Copy on a click, Paste on a double click; 4 (BTN_EXTRA): Undo on a long
// press; 5 (BTN_FORWARD): Select all on click and hold.
Config remapping() {
    Config config;
    config.setup = true;
    // at() adds no entry, so this relies on a default Config already holding the "*" profile.
    auto& rules = config.profiles.at("*").rules;
    rules["3/Single click"] = Action::preset("Copy");
    rules["3/Double click"] = Action::preset("Paste");
    rules["4/Long press"] = Action::preset("Undo");
    rules["5/Click and hold"] = Action::preset("Select all");
    return config;
}

// Each test gets a virtual mouse, an engine that has grabbed it, and two readers: one on the
// sink's keyboard for the chords, one on the clone for what applications would see. Timers run on
// a manual scheduler, while the device events travel through the kernel in real time, so tests
// wait for the engine's messages before they move the clock. The engine is declared after the
// ports it is created with, so the fixture lets go of it before they are destroyed.
class EvdevEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, with no engine made.
        if (std::string why; !vostrel::testing::uinputAvailable(why)) GTEST_SKIP() << why;
        mouse = std::make_unique<VirtualDevice>(Kind::mouse, "Vostrel Test Mouse Engine");
        ASSERT_TRUE(mouse->ready());
        std::string error;
        sink = EvdevEventSink::open(error);
        ASSERT_TRUE(sink) << error;
        // The sink's node can exist before its permissions let the test read it, so its
        // readability is awaited before the reader is made.
        ASSERT_TRUE(
            testing::eventually([&] { return ::access(sink->devnode().c_str(), R_OK) == 0; }));
        // An evdev reader gets only what is written after it opens the node, so this one must
        // exist before the first chord.
        keys = std::make_unique<Reader>(sink->devnode());
        process.applications[hostPid] = RunningApplication{"/opt/Vostrel.app", false};
        (void)preferences.set("settings", encode(remapping()).value());
        // The one fake workspace fills two ports. The settings are stored before this point, so
        // the engine can find the rules when it launches.
        engine = MouseEngine::create(MouseEngine::Ports{scheduler, tap, *sink, workspace, workspace,
                                                        accessibility, process, watch, preferences,
                                                        peer.opener()});
        engine->launch(
            {"/opt/Vostrel.app/Contents/Helpers/Vostrel Mouse.app/Contents/MacOS/"
             "Vostrel Mouse",
             "--vostrel", std::to_string(hostPid), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"});
        // Work posted to the manual scheduler runs only when the test drains it, so this must come
        // before the wait for the grab.
        scheduler.drain();
        // Exactly one is expected, the test's own mouse; a second mouse grabbed on the same
        // machine would fail the set-up.
        ASSERT_TRUE(testing::eventually([&] { return tap.grabbed() == 1; }));
        peer.deliver(EngineMessage::visible(true));
        // The clone appears some time after the grab, and a node that is found may not open yet.
        // Each try therefore makes a new reader, until one opens.
        ASSERT_TRUE(testing::eventually([&] {
            auto found = testing::nodeNamed(mouse->name(), true);
            if (!found || !found->mouse) return false;
            clone = std::make_unique<Reader>(found->devnode);
            return clone->open();
        }));
    }

    void TearDown() override {
        if (engine) engine->shutdown();
    }

    // The button messages the engine sent, once `count` of them have come.
    bool reported(std::size_t count) {
        return testing::eventually([&] {
            scheduler.drain();
            return std::count_if(peer.sent.begin(), peer.sent.end(),
                                 [](const EngineMessage& message) {
                                     return message.is<EngineMessage::Button>();
                                 }) >= static_cast<std::ptrdiff_t>(count);
        });
    }

    // The modifier goes down first and comes up last, so the key is pressed and released under it.
    // Report events are left out, as the readings it is compared with are stripped of them too.
    static Frames chord(int modifier, int key) {
        return {{EV_KEY, static_cast<std::uint16_t>(modifier), 1},
                {EV_KEY, static_cast<std::uint16_t>(key), 1},
                {EV_KEY, static_cast<std::uint16_t>(key), 0},
                {EV_KEY, static_cast<std::uint16_t>(modifier), 0}};
    }

    vostrel::testing::ManualScheduler scheduler;
    EvdevEventTap tap;
    std::unique_ptr<EvdevEventSink> sink;
    vostrel::testing::FakeWorkspace workspace;
    vostrel::testing::FakeAccessibility accessibility;
    vostrel::testing::FakeProcess process;
    vostrel::testing::FakeWatch watch;
    vostrel::testing::FakePreferences preferences;
    vostrel::testing::LinkPeer peer;
    std::shared_ptr<MouseEngine> engine;
    std::unique_ptr<VirtualDevice> mouse;
    std::unique_ptr<Reader> keys, clone;
};

// Each step reads the keyboard empty before the next begins, so a chord that came late or twice
// would show up in the following comparison.
TEST_F(EvdevEngineTest, InteractionsBecomeTheirChordsAndNeverReachTheClone) {
    const Config config = remapping();
    // A click: its chord once the double-click interval has passed.
    mouse->button(BTN_SIDE, true);
    mouse->button(BTN_SIDE, false);
    // Both messages must be in before the clock moves, so that the wait after the click is already
    // running when it is advanced.
    ASSERT_TRUE(reported(2));
    scheduler.advance(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(config.interval)));
    EXPECT_EQ(testing::withoutReports(keys->read()), chord(KEY_LEFTCTRL, KEY_C));

    // A double click.
    for (int i = 0; i < 2; ++i) {
        mouse->button(BTN_SIDE, true);
        mouse->button(BTN_SIDE, false);
    }
    // Two messages from the single click and four from this double click. The exact comparison
    // below also rules out a Copy beside the Paste.
    ASSERT_TRUE(reported(6));
    scheduler.advance(1s);
    EXPECT_EQ(testing::withoutReports(keys->read()), chord(KEY_LEFTCTRL, KEY_V));

    // A long press: performed once the long-press time has passed, still held.
    mouse->button(BTN_EXTRA, true);
    ASSERT_TRUE(reported(7));
    scheduler.advance(1s);
    // Read before the button is let go, which proves that the release did not bring the chord
    // about.
    EXPECT_EQ(testing::withoutReports(keys->read()), chord(KEY_LEFTCTRL, KEY_Z));
    mouse->button(BTN_EXTRA, false);
    ASSERT_TRUE(reported(8));

    // Click and hold: released after the long-press time, by the devices' own clock.
    mouse->button(BTN_FORWARD, true);
    ASSERT_TRUE(reported(9));
    // A real sleep, since the time held is taken from the event times and advancing the scheduler
    // would not change those. The extra 0.1 s keeps the hold clearly above the limit.
    std::this_thread::sleep_for(std::chrono::duration<double>(config.duration + 0.1));
    mouse->button(BTN_FORWARD, false);
    ASSERT_TRUE(reported(10));
    EXPECT_EQ(testing::withoutReports(keys->read()), chord(KEY_LEFTCTRL, KEY_A));

    // None of it reached the applications.
    EXPECT_TRUE(clone->read(50ms).empty());
}

TEST_F(EvdevEngineTest, TheEmergencyCombinationPauses) {
    VirtualDevice keyboard(Kind::keyboard, "Vostrel Test Keyboard Engine");
    ASSERT_TRUE(keyboard.ready());
    // A keyboard that arrives while the tap runs counts too.
    keyboard.write({{EV_KEY, KEY_LEFTCTRL, 1},
                    {EV_KEY, KEY_LEFTALT, 1},
                    {EV_KEY, KEY_LEFTSHIFT, 1},
                    {EV_KEY, KEY_LEFTMETA, 1}});
    mouse->button(BTN_LEFT, true);
    // The two devices have no common order of events, so the press must be handled before the
    // modifiers are let go.
    ASSERT_TRUE(reported(1));
    keyboard.write({{EV_KEY, KEY_LEFTCTRL, 0},
                    {EV_KEY, KEY_LEFTALT, 0},
                    {EV_KEY, KEY_LEFTSHIFT, 0},
                    {EV_KEY, KEY_LEFTMETA, 0}});
    mouse->button(BTN_LEFT, false);
    ASSERT_TRUE(reported(2));
    EXPECT_NE(std::find(peer.sent.begin(), peer.sent.end(), EngineMessage::paused()),
              peer.sent.end());
    // Paused: the mapped button now passes.
    mouse->button(BTN_SIDE, true);
    mouse->button(BTN_SIDE, false);
    // The left click that set off the pause is in the reading as well: the combination does not
    // swallow its own button.
    EXPECT_EQ(testing::withoutReports(clone->read()), (Frames{{EV_KEY, BTN_LEFT, 1},
                                                              {EV_KEY, BTN_LEFT, 0},
                                                              {EV_KEY, BTN_SIDE, 1},
                                                              {EV_KEY, BTN_SIDE, 0}}));
}

// Button 3 has rules in these settings, so this shows detection taking precedence over them.
TEST_F(EvdevEngineTest, DetectionPassesEveryButtonAndReportsIt) {
    peer.deliver(EngineMessage::detect(true));
    mouse->button(BTN_SIDE, true);
    mouse->button(BTN_SIDE, false);
    ASSERT_TRUE(reported(2));
    // Long enough for the Copy of a single click to come, so the empty keyboard below means that
    // none was waiting.
    scheduler.advance(1s);
    EXPECT_EQ(testing::withoutReports(clone->read()),
              (Frames{{EV_KEY, BTN_SIDE, 1}, {EV_KEY, BTN_SIDE, 0}}));
    EXPECT_TRUE(keys->read(50ms).empty());
    EXPECT_NE(std::find(peer.sent.begin(), peer.sent.end(), EngineMessage::button(3, true)),
              peer.sent.end());
}

}  // namespace
}  // namespace vostrel::evdev
