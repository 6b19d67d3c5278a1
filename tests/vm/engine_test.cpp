// The real engine on the evdev back end, on real devices (engine_on_evdev.hpp). Run by
// scripts/vm-test.sh in a virtual machine (ctest label vm); skipped where /dev/uinput is missing.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine_on_evdev.hpp"
#include "percentiles.hpp"
#include "process_usage.hpp"

namespace vostrel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A mouse plugged in while the engine runs, of those the guest's udev holds up for 3 s after
// giving the node its group ("Slow" in the name): from just before its node was made to the
// first key of the chord its side button's click types, and whether udev had told of the node
// by then. The button is clicked every 2 ms until the chord comes, for 2 s at most.
struct Served {
    Clock::time_point plugged;
    // Until udev had given the node its group, and until the chord.
    std::chrono::duration<double, std::milli> readable, chord;
    bool udevFirst;
};
std::optional<Served> plugSlowMouse(VirtualDevice& slow, EventReader& keyboard, UdevWord& udev,
                                    const std::string& name) {
    const auto plugged = Clock::now();
    if (!slow.create(VirtualDevice::mouse(name))) return std::nullopt;
    const auto readable = Clock::now();
    while (Clock::now() - plugged < 2s) {
        if (!slow.write({{EV_KEY, BTN_SIDE, 1}}) || !slow.write({{EV_KEY, BTN_SIDE, 0}}))
            return std::nullopt;
        input_event event{};
        while (keyboard.next(event, 2ms) == EventReader::Read::Event) {
            if (event.type != EV_KEY || event.code != KEY_LEFTCTRL || event.value != 1) continue;
            // The reader's time stamps are CLOCK_MONOTONIC's, as steady_clock's are.
            const Clock::time_point at{std::chrono::seconds(event.input_event_sec) +
                                       std::chrono::microseconds(event.input_event_usec)};
            return Served{plugged, readable - plugged, at - plugged,
                          udev.added(slow.node(), 0ms).has_value()};
        }
    }
    return std::nullopt;
}

TEST_F(EngineOnEvdevTest, AMousePluggedInIsServedBeforeItsSlowUdevRulesEnd) {
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::preset("Copy"))));
    UdevWord udev;
    VirtualDevice slow;
    const auto served = plugSlowMouse(slow, keyboard, udev, "Vostrel Slow Test Mouse");
    ASSERT_TRUE(served) << "the plugged mouse's clicks typed no chord: " << slow.error();
    EXPECT_FALSE(served->udevFirst) << "served only once udev told of the mouse";
    RecordProperty("plugged_to_chord_ms", static_cast<int>(served->chord.count()));
    std::printf("plugged mouse: its click's chord %.1f ms after its node was made\n",
                served->chord.count());
    // The fixture holds udev up indeed, so the engine did not wait for its word.
    const auto told = udev.added(slow.node(), 10s);
    ASSERT_TRUE(told) << "udev never told of the plugged mouse";
    EXPECT_GT(*told - served->plugged, 2s) << "the guest's slow rule did not hold udev up";
    // Grabbed and cloned as the others: an unmapped click reaches its clone only.
    EventReader bystanderOfSlow, cloneOfSlow;
    ASSERT_TRUE(bystanderOfSlow.open(slow.node()));
    const std::string cloneNode = eventNode("Vostrel Slow Test Mouse", clonePhys, 5s);
    ASSERT_TRUE(!cloneNode.empty() && cloneOfSlow.open(cloneNode));
    (void)keyboard.drain(300ms);
    (void)cloneOfSlow.drain(100ms);
    ASSERT_TRUE(slow.write({{EV_KEY, BTN_EXTRA, 1}}) && slow.write({{EV_KEY, BTN_EXTRA, 0}}));
    EXPECT_EQ(describe(cloneOfSlow.drain(300ms)), "{BTN_EXTRA=1 BTN_EXTRA=0}");
    EXPECT_EQ(describe(bystanderOfSlow.drain(0ms)), "{}");
}

// Mice plugged in one after another as above, each served before udev's word of it: from
// before its node was made to its click's chord. A measurement: scripts/vm-test.sh --bench
// runs it.
TEST_F(EngineOnEvdevTest, DISABLED_PluggedMouseLatency) {
    constexpr int plugs = 8;
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::preset("Copy"))));
    std::vector<double> ms, readable;
    // Each stays plugged: a node number used again waits in udev's queue behind the old
    // device's events.
    VirtualDevice slow[plugs];
    for (int i = 0; i < plugs; ++i) {
        UdevWord udev;
        const auto served = plugSlowMouse(slow[i], keyboard, udev,
                                          "Vostrel Slow Test Mouse " + std::to_string(i));
        ASSERT_TRUE(served) << "plug " << i << ": no chord: " << slow[i].error();
        EXPECT_FALSE(served->udevFirst) << "plug " << i << " served only once udev told";
        ms.push_back(served->chord.count());
        readable.push_back(served->readable.count());
        (void)keyboard.drain(300ms);
    }
    const auto p = percentiles(ms), r = percentiles(readable);
    std::printf(
        "engine on evdev, %d mice plugged in whose udev rules take 3 s: node made to its "
        "click's chord p50 %.1f ms, max %.1f ms; of that, udev giving the node its group p50 "
        "%.1f ms\n",
        plugs, p.p50, *std::max_element(ms.begin(), ms.end()), r.p50);
}

TEST_F(EngineOnEvdevTest, AMappedClickIsItsChordAndAnUnmappedClickPassesToTheClone) {
    // 0x0B is B's key code in stored chords.
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::keys({Chord{0x0B, Chord::control, "test"}}))));
    click(BTN_SIDE);
    EXPECT_EQ(describe(keyboard.drain(500ms)), "{KEY_LEFTCTRL=1 KEY_B=1 KEY_B=0 KEY_LEFTCTRL=0}");
    click(BTN_EXTRA);
    click(BTN_LEFT);
    ASSERT_TRUE(mouse.write({{EV_REL, REL_WHEEL, -1}, {EV_REL, REL_WHEEL_HI_RES, -120}}));
    EXPECT_EQ(describe(clone.drain(300ms)),
              "{BTN_EXTRA=1 BTN_EXTRA=0 BTN_LEFT=1 BTN_LEFT=0 REL_WHEEL=-1 REL_WHEEL_HI_RES=-120}");
    EXPECT_EQ(describe(keyboard.drain(0ms)), "{}");
    // Everything went by the engine: a compositor reading the mouse itself sees none of it.
    EXPECT_EQ(describe(bystander.drain(0ms)), "{}");
}

TEST_F(EngineOnEvdevTest, AModifierTheUserHoldsIsNotPressedAgainForTheChord) {
    // The user's keyboard, there before the engine, holding Control at the click.
    VirtualDevice user;
    ASSERT_TRUE(user.create(VirtualDevice::keyboard("Vostrel Test User Keyboard"))) << user.error();
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::keys({Chord{0x0B, Chord::control, "test"}}))));
    ASSERT_TRUE(user.write({{EV_KEY, KEY_LEFTCTRL, 1}}));
    click(BTN_SIDE);
    EXPECT_EQ(describe(keyboard.drain(500ms)), "{KEY_B=1 KEY_B=0}");
    ASSERT_TRUE(user.write({{EV_KEY, KEY_LEFTCTRL, 0}}));
    click(BTN_SIDE);
    EXPECT_EQ(describe(keyboard.drain(500ms)), "{KEY_LEFTCTRL=1 KEY_B=1 KEY_B=0 KEY_LEFTCTRL=0}");
}

// The frames a reader gets, each as its events, until none comes for a while.
std::vector<std::string> framesRead(EventReader& reader) {
    std::vector<std::string> frames;
    for (auto frame = reader.frame(500ms); !frame.empty(); frame = reader.frame(300ms))
        frames.push_back(describe(frame));
    return frames;
}

// "Click a button" and "Scroll" come from the engine's pointer as the mouse's own button and
// wheel come from its clone: a lone click performed at the press, the scroll at the release
// (the long press makes it wait for that).
TEST_F(EngineOnEvdevTest, ClickAndScrollActionsReachAReaderAsTheButtonAndTheWheel) {
    Config config = sideClick(Action::click(2));
    config.profiles.at("*").rules[ruleKey(4, Trigger::click)] =
        Action::scroll(Action::Scroll::Direction::down, 2);
    config.profiles.at("*").rules[ruleKey(4, Trigger::long_)] = Action::disabled();
    ASSERT_NO_FATAL_FAILURE(start(config));
    EventReader pointer;
    const std::string pointerNode = eventNode(pointerName, pointerPhys, 5s);
    ASSERT_FALSE(pointerNode.empty()) << "no engine pointer";
    ASSERT_TRUE(pointer.open(pointerNode)) << pointer.error();
    // The real thing, through the clone.
    click(BTN_MIDDLE);
    const std::vector<InputEvent> wheel{{EV_REL, REL_WHEEL, -1}, {EV_REL, REL_WHEEL_HI_RES, -120}};
    ASSERT_TRUE(mouse.write(wheel));
    ASSERT_TRUE(mouse.write(wheel));
    const auto real = framesRead(clone);
    ASSERT_EQ(real, (std::vector<std::string>{"{BTN_MIDDLE=1}", "{BTN_MIDDLE=0}",
                                              "{REL_WHEEL=-1 REL_WHEEL_HI_RES=-120}",
                                              "{REL_WHEEL=-1 REL_WHEEL_HI_RES=-120}"}));
    click(BTN_SIDE);
    click(BTN_EXTRA);
    EXPECT_EQ(framesRead(pointer), real);
    EXPECT_EQ(describe(clone.drain(0ms)), "{}");
    EXPECT_EQ(describe(keyboard.drain(0ms)), "{}");
}

// BTN_SIDE: a click and a drag each way, each typing a chord of its own.
Config sideDrags() {
    Config config = sideClick(Action::preset("Select all"));
    auto& rules = config.profiles.at("*").rules;
    rules[ruleKey(3, Trigger::dragUp)] = Action::preset("Copy");
    rules[ruleKey(3, Trigger::dragDown)] = Action::preset("Paste");
    rules[ruleKey(3, Trigger::dragLeft)] = Action::preset("Cut");
    rules[ruleKey(3, Trigger::dragRight)] = Action::preset("Undo");
    return config;
}

std::string ctrl(const char* key) {
    return std::string("{KEY_LEFTCTRL=1 KEY_") + key + "=1 KEY_" + key + "=0 KEY_LEFTCTRL=0}";
}

// Past the distance (40 counts by default) in six frames: the drag's chord at the release, and
// none of its motion on the pointer.
TEST_F(EngineOnEvdevTest, EachDragPerformsItsActionAndNeverMovesThePointer) {
    ASSERT_NO_FATAL_FAILURE(start(sideDrags()));
    struct Drag {
        int dx, dy;
        const char* key;
    };
    for (const Drag drag : {Drag{1, -10, "C"}, Drag{-2, 10, "V"}, Drag{-10, 3, "X"},
                            Drag{10, 0, "Z"}}) {
        ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 1}}));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(mouse.write({{EV_REL, REL_X, drag.dx}, {EV_REL, REL_Y, drag.dy}}));
        EXPECT_EQ(describe(keyboard.drain(100ms)), "{}") << drag.key << ": before the release";
        ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 0}}));
        EXPECT_EQ(describe(keyboard.drain(500ms)), ctrl(drag.key));
        EXPECT_EQ(describe(clone.drain(0ms)), "{}") << drag.key;
    }
}

// Under the distance the press stays a click, and its motion reaches the pointer in one piece
// at the release, ahead of the click's chord.
TEST_F(EngineOnEvdevTest, AShortMoveStaysAClickAndItsMotionComesBack) {
    ASSERT_NO_FATAL_FAILURE(start(sideDrags()));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 1}}));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 4}, {EV_REL, REL_Y, -3}}));
    EXPECT_EQ(describe(clone.drain(100ms)), "{}") << "kept back while held";
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 0}}));
    EXPECT_EQ(framesRead(clone), (std::vector<std::string>{"{REL_X=12 REL_Y=-9}"}));
    EXPECT_EQ(describe(keyboard.drain(500ms)), ctrl("A"));
}

// A button without gestures drags as it would without the engine: each frame of motion on the
// pointer before the next is written, the button held there all along.
TEST_F(EngineOnEvdevTest, AButtonWithoutGesturesDragsWithNoDelay) {
    ASSERT_NO_FATAL_FAILURE(start(sideDrags()));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_EXTRA, 1}}));
    EXPECT_EQ(describe(clone.frame(1s)), "{BTN_EXTRA=1}");
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 10 * i}, {EV_REL, REL_Y, -i}}));
        EXPECT_EQ(describe(clone.frame(1s)),
                  "{REL_X=" + std::to_string(10 * i) + " REL_Y=-" + std::to_string(i) + "}");
    }
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_EXTRA, 0}}));
    EXPECT_EQ(describe(clone.frame(1s)), "{BTN_EXTRA=0}");
    EXPECT_EQ(describe(keyboard.drain(200ms)), "{}");
}

// An engine that dies without a word, mid-click: the kernel ends its grab and removes its
// devices, so the pointer is the user's again at once and nothing stays pressed.
TEST_F(EngineOnEvdevTest, AKilledEngineLeavesTheMouseFreeAndNoDeviceBehind) {
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::preset("Copy"))));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 1}}));
    ASSERT_EQ(describe(clone.drain(300ms)), "{BTN_LEFT=1}");
    const pid_t engine = host.engine();
    ASSERT_EQ(::kill(engine, SIGKILL), 0);
    ASSERT_TRUE(host.waitExit(engine, 5s));
    // The clone and the keyboard go with the engine: their readers see them gone, and what
    // read the clone (a compositor) releases what that device held when it goes.
    auto gone = [](EventReader& reader) {
        input_event event{};
        for (auto read = reader.next(event, 2s); read != EventReader::Read::Gone;
             read = reader.next(event, 2s))
            if (read != EventReader::Read::Event) return false;
        return true;
    };
    EXPECT_TRUE(gone(clone));
    EXPECT_TRUE(gone(keyboard));
    EXPECT_TRUE(eventNode(mouseName, clonePhys, 200ms).empty());
    EXPECT_TRUE(eventNode(keyboardName, keyboardPhys, 200ms).empty());
    // The mouse itself is no longer grabbed: its motion, its release and the next click reach
    // those who read it.
    ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 2}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 0}}));
    click(BTN_SIDE);
    EXPECT_EQ(describe(bystander.drain(300ms)), "{REL_X=2 BTN_LEFT=0 BTN_SIDE=1 BTN_SIDE=0}");
}

TEST_F(EngineOnEvdevTest, AnIdleEngineSpendsNothing) {
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::preset("Copy"))));
    // Its keyboard made and used, as after the first mapped click.
    click(BTN_SIDE);
    ASSERT_EQ(describe(keyboard.drain(500ms)), "{KEY_LEFTCTRL=1 KEY_C=1 KEY_C=0 KEY_LEFTCTRL=0}");
    host.pump(200ms);
    const auto before = usage(host.engine());
    host.pump(10s);
    const auto after = usage(host.engine());
    EXPECT_EQ(after.first, before.first) << "clock ticks spent idle";
    RecordProperty("engine_rss_kb", static_cast<int>(after.second));
#if !defined(__SANITIZE_ADDRESS__) && !defined(VOSTREL_SANITIZED)
    EXPECT_LT(after.second, 20 * 1024);
#endif
}

// From a press written to the virtual mouse to the first key of its chord read from the
// engine's keyboard, from a passed press written to it read from the clone, and from motion
// written to it read from the clone, with nothing held and with a button without gestures
// held while another button has drags; events 1 ms apart. A measurement rather than a check:
// scripts/vm-test.sh --bench runs it.
TEST_F(EngineOnEvdevTest, DISABLED_Latency) {
    constexpr int presses = 2000;
    // A preset is typed at once; recorded sequences are paced 100 ms apart by design. The drag
    // of BTN_FORWARD has the tap follow that button, none of the others.
    Config config = sideClick(Action::preset("Copy"));
    config.profiles.at("*").rules[ruleKey(5, Trigger::dragUp)] = Action::preset("Copy");
    ASSERT_NO_FATAL_FAILURE(start(config));
    // Waits for one event; false when it does not come within a second.
    auto await = [](EventReader& reader, std::uint16_t type, std::uint16_t code, int value) {
        input_event event{};
        while (reader.next(event, 1s) == EventReader::Read::Event)
            if (event.type == type && event.code == code && event.value == value) return true;
        return false;
    };
    // Times `count` round trips: `send` writes one, `arrived` waits for it; `after` runs
    // untimed before the next.
    auto measure = [&](const std::function<bool()>& send, const std::function<bool()>& arrived,
                       const std::function<bool()>& after) {
        std::vector<double> us;
        us.reserve(presses);
        for (int i = 0; i < presses; ++i) {
            const auto sent = Clock::now();
            if (!send() || !arrived()) {
                ADD_FAILURE() << "event " << i << " brought nothing";
                break;
            }
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            if (!after()) {
                ADD_FAILURE() << "event " << i << " did not end";
                break;
            }
            // What the engine tells its main program meanwhile, or its pipe fills up.
            host.pump(0ms);
            // Spaced as the benchmark's bare round trips are: each event finds the engine
            // and the reader asleep.
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(us.size(), static_cast<std::size_t>(presses));
        return us.empty() ? Percentiles{0, 0} : percentiles(us);
    };
    // Each press to `first` down; then its release, until `last` up.
    auto pressed = [&](std::uint16_t button, EventReader& reader, std::uint16_t first,
                       std::uint16_t last) {
        return measure([&] { return mouse.write({{EV_KEY, button, 1}}); },
                       [&] { return await(reader, EV_KEY, first, 1); },
                       [&] {
                           return mouse.write({{EV_KEY, button, 0}}) &&
                                  await(reader, EV_KEY, last, 0);
                       });
    };
    auto moved = [&] {
        return measure([&] { return mouse.write({{EV_REL, REL_X, 1}}); },
                       [&] { return await(clone, EV_REL, REL_X, 1); }, [] { return true; });
    };
    const auto k = pressed(BTN_SIDE, keyboard, KEY_LEFTCTRL, KEY_LEFTCTRL);
    const auto p = pressed(BTN_EXTRA, clone, BTN_EXTRA, BTN_EXTRA);
    const auto free = moved();
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_EXTRA, 1}}));
    ASSERT_TRUE(await(clone, EV_KEY, BTN_EXTRA, 1));
    const auto held = moved();
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_EXTRA, 0}}));
    std::printf(
        "engine on evdev, %d events 1 ms apart: mapped press to its chord's first key p50 %.0f us, "
        "p99 %.0f us; passed press to the clone p50 %.0f us, p99 %.0f us; motion to the clone "
        "p50 %.0f us, p99 %.0f us, with a button without gestures held p50 %.0f us, p99 %.0f us\n",
        presses, k.p50, k.p99, p.p50, p.p99, free.p50, free.p99, held.p50, held.p99);
}

}  // namespace
}  // namespace vostrel::testing
