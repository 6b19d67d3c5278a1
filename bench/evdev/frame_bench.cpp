// What the evdev tap's thread spends on one motion frame of a grabbed mouse, from the frame
// read to the events for its clone: with nothing held, with a button held that has no
// gestures while another is followed, and with a followed button held whose motion the handler
// keeps back.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/evdev/frame_filter.hpp"

namespace vostrel::evdev {
namespace {

const std::vector<Event> motion{{EV_REL, REL_X, 1, 0}, {EV_REL, REL_Y, -1, 0},
                                {EV_SYN, SYN_REPORT, 0, 0}};

// Swallows the presses and the motion of system button 3 only, as a press with drags is.
const FrameFilter::Decide decide = [](MouseEventType type, const MouseEvent& event) {
    return event.button == 3 && (isPress(type) || type == MouseEventType::mouseMoved);
};

void frames(benchmark::State& state, FrameFilter& filter) {
    for (auto _ : state) {
        auto out = filter.frame(motion, 0, decide);
        benchmark::DoNotOptimize(out);
    }
}

void held(FrameFilter& filter, std::uint16_t code) {
    (void)filter.frame(std::vector<Event>{{EV_KEY, code, 1, 0}, {EV_SYN, SYN_REPORT, 0, 0}}, 0,
                       decide);
}

void MotionNothingHeld(benchmark::State& state) {
    FrameFilter filter;
    frames(state, filter);
}
BENCHMARK(MotionNothingHeld);

void MotionButtonWithoutGesturesHeld(benchmark::State& state) {
    FrameFilter filter;
    ButtonSet followed;
    followed.set(3);
    filter.follow(followed);
    held(filter, BTN_EXTRA);
    frames(state, filter);
}
BENCHMARK(MotionButtonWithoutGesturesHeld);

void MotionFollowedAndKeptBack(benchmark::State& state) {
    FrameFilter filter;
    ButtonSet followed;
    followed.set(3);
    filter.follow(followed);
    held(filter, BTN_SIDE);
    frames(state, filter);
}
BENCHMARK(MotionFollowedAndKeptBack);

}  // namespace
}  // namespace vostrel::evdev

BENCHMARK_MAIN();
