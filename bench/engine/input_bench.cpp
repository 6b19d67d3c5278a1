// The tap's decision per event, with a large configuration: 256 profiles of 64 rules each, all
// taps; the motion benchmarks add one button with drags.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "engine/input.hpp"

namespace vostrel {
namespace {

// Posts are dropped: the bench measures the tap thread's side only.
class DroppingScheduler final : public Scheduler {
public:
    void post(Task task) override { benchmark::DoNotOptimize(task); }
    Timer after(Duration, Task) override { return {}; }
    TimePoint now() const override { return {}; }
};

class IdleTap final : public EventTap {
public:
    bool start(Handler) override { return true; }
    bool running() const override { return true; }
    void enable() override {}
    void grab(const ButtonSet&, const ButtonSet&) override {}
    void stop() override {}
};

Config large() {
    Config config;
    config.setup = true;
    const Action keys = Action::keys({Chord{17, 0x120000, "⇧⌘T"}, Chord{8, 0x100000, "⌘C"}});
    for (int p = 0; p < 256; ++p) {
        char key[32];
        std::snprintf(key, sizeof key, "org.example.application%03d", p);
        Profile profile{key, {}};
        for (int button = 3; button < 19; ++button)
            for (const Trigger trigger : tapTriggers)
                profile.rules[ruleKey(button, trigger)] = p % 2 ? keys : Action::preset("Copy");
        config.profiles[p == 0 ? std::string(globalProfileKey) : std::string(key)] = profile;
    }
    config.profiles.at("*").name = std::string(globalProfileName);
    return config;
}

// One event as the tap takes it: the decision, carried out.
bool decide(Input& input, MouseEventType type, const MouseEvent& event) {
    TapDecision decision = input.handle(type, event);
    carryOut(decision);
    return decision.swallow;
}

struct Fixture {
    Fixture() {
        // The engine runs more than one thread, so its shared pointers count atomically; a
        // thread started once makes the bench's do too.
        static bool threaded = [] {
            std::thread([] {}).join();
            return true;
        }();
        benchmark::DoNotOptimize(threaded);
        input->update(large(), "org.example.application128", false);
        (void)input->start();
    }
    DroppingScheduler scheduler;
    IdleTap tap;
    std::shared_ptr<Input> input = Input::create(scheduler, tap);
};

void pressOfMappedButton(benchmark::State& state) {
    Fixture fixture;
    const MouseEvent press{4, 0, 1'000'000'000};
    for (auto _ : state)
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseDown, press));
}
BENCHMARK(pressOfMappedButton);

void dragOfMappedButton(benchmark::State& state) {
    Fixture fixture;
    (void)decide(*fixture.input, MouseEventType::otherMouseDown, MouseEvent{4, 0, 1});
    const MouseEvent drag{4, 0, 2};
    for (auto _ : state)
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseDragged, drag));
}
BENCHMARK(dragOfMappedButton);

void pressAndReleaseOfMappedButton(benchmark::State& state) {
    Fixture fixture;
    const MouseEvent press{4, 0, 1}, release{4, 0, 2};
    for (auto _ : state) {
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseDown, press));
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseUp, release));
    }
}
BENCHMARK(pressAndReleaseOfMappedButton);

// A button whose one rule is a single click, its action taken at once on the tap thread; with
// nobody reporting, neither event wakes the main thread.
void pressAndReleaseOfLoneClickPerformedHere(benchmark::State& state) {
    Fixture fixture;
    Config config = large();
    config.profiles.at("*").rules[ruleKey(20, Trigger::click)] = Action::preset("Copy");
    fixture.input->update(std::move(config), "org.example.application128", false);
    fixture.input->report(false);
    int performed = 0;
    fixture.input->perform = [&performed](const Action&) { return ++performed > 0; };
    const MouseEvent press{20, 0, 1}, release{20, 0, 2};
    for (auto _ : state) {
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseDown, press));
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseUp, release));
    }
    if (performed == 0) state.SkipWithError("the click was not performed on the tap thread");
}
BENCHMARK(pressAndReleaseOfLoneClickPerformedHere);

void pressOfUnmappedButton(benchmark::State& state) {
    Fixture fixture;
    const MouseEvent press{40, 0, 1};
    for (auto _ : state)
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseDown, press));
}
BENCHMARK(pressOfUnmappedButton);

// Button 21 gets a click and two drags, in the global profile; the other buttons keep only
// taps, so their presses show what a button without gestures costs.
void addDrags(Fixture& fixture) {
    Config config = large();
    auto& global = config.profiles.at("*").rules;
    global[ruleKey(21, Trigger::click)] = Action::preset("Copy");
    global[ruleKey(21, Trigger::dragUp)] = Action::preset("Back");
    global[ruleKey(21, Trigger::dragLeft)] = Action::preset("Forward");
    fixture.input->update(std::move(config), "org.example.application128", false);
}

MouseEvent motion(double dx, double dy) {
    MouseEvent event{0, 0, 2};
    event.dx = dx;
    event.dy = dy;
    return event;
}

// Button 21 pressed, then frames one unit back and forth, never crossing the distance; whether
// the last frame was swallowed.
bool backAndForth(benchmark::State& state, Input& input) {
    (void)decide(input, MouseEventType::otherMouseDown, MouseEvent{21, 0, 1});
    const MouseEvent there = motion(1, 0), back = motion(-1, 0);
    bool forth = false;
    for (auto _ : state) {
        forth = !forth;
        benchmark::DoNotOptimize(decide(input, MouseEventType::mouseMoved, forth ? there : back));
    }
    return decide(input, MouseEventType::mouseMoved, there);
}

// Every motion frame while a press with drags is held and has not moved far enough: summed and
// kept back. Goal: under 200 ns (bench/brief.sh checks it).
void motionOfHeldButtonWithDrags(benchmark::State& state) {
    Fixture fixture;
    addDrags(fixture);
    if (!backAndForth(state, *fixture.input)) state.SkipWithError("the motion was not kept back");
}
BENCHMARK(motionOfHeldButtonWithDrags);

// Motion frames while `button` is held, after a first move.
void framesAfter(benchmark::State& state, std::int64_t button, const MouseEvent& first) {
    Fixture fixture;
    addDrags(fixture);
    (void)decide(*fixture.input, MouseEventType::otherMouseDown, MouseEvent{button, 0, 1});
    (void)decide(*fixture.input, MouseEventType::mouseMoved, first);
    const MouseEvent frame = motion(3, -4);
    for (auto _ : state)
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::mouseMoved, frame));
}

// Every motion frame once the press became a drag: swallowed.
void motionOfDrag(benchmark::State& state) {
    framesAfter(state, 21, motion(0, -100));
}
BENCHMARK(motionOfDrag);

// A motion frame while a followed button without drags in this profile is held: it passes.
void motionOfHeldButtonWithoutDrags(benchmark::State& state) {
    framesAfter(state, 4, motion(0, -100));
}
BENCHMARK(motionOfHeldButtonWithoutDrags);

// A motion frame of a button held during detection, under the distance: summed, and it passes.
void motionWhileDetecting(benchmark::State& state) {
    Fixture fixture;
    fixture.input->update(large(), "org.example.application128", true);
    if (backAndForth(state, *fixture.input)) state.SkipWithError("the motion was kept back");
}
BENCHMARK(motionWhileDetecting);

// The whole gesture on the tap thread: the press, the crossing with its one post, the release.
void pressDragAndReleaseOfButtonWithDrags(benchmark::State& state) {
    Fixture fixture;
    addDrags(fixture);
    const MouseEvent press{21, 0, 1}, release{21, 0, 3};
    const MouseEvent crossing = motion(0, -100);
    for (auto _ : state) {
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseDown, press));
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::mouseMoved, crossing));
        benchmark::DoNotOptimize(decide(*fixture.input, MouseEventType::otherMouseUp, release));
    }
}
BENCHMARK(pressDragAndReleaseOfButtonWithDrags);

// On the main thread, at every application switch: the shared configuration stays, the rules
// of every button are resolved for the new profile.
void applicationSwitchWithLargeConfiguration(benchmark::State& state) {
    Fixture fixture;
    const auto config = std::make_shared<const Config>(large());
    bool other = false;
    for (auto _ : state) {
        fixture.input->update(
            config, other ? "org.example.application128" : "org.example.application129", false);
        other = !other;
    }
}
BENCHMARK(applicationSwitchWithLargeConfiguration)->Unit(benchmark::kMicrosecond);

// At every reload: a new configuration, so the grabs are worked out again too. The replaced
// configuration is kept alive here and freed outside the timing: freeing it is the reload's
// cost, not the update's.
void reloadWithLargeConfiguration(benchmark::State& state) {
    Fixture fixture;
    const Config config = large();
    std::shared_ptr<const Config> current;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_shared<const Config>(config);
        auto previous = current;
        current = fresh;
        state.ResumeTiming();
        fixture.input->update(std::move(fresh), "org.example.application128", false);
        state.PauseTiming();
        previous.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(reloadWithLargeConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vostrel

BENCHMARK_MAIN();
