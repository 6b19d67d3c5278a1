#include "platform/x11/event_time.hpp"

#include <gtest/gtest.h>

namespace vostrel::x11 {
namespace {

constexpr std::uint64_t ms = 1'000'000;

// Two events read at any sub-millisecond phase, and a little late, differ by exactly the
// server's difference: the long-press and double-click edges are then decided the same way
// every time.
TEST(EventClock, DifferencesAreTheServersWhateverTheMomentOfReading) {
    struct Row {
        const char* name;
        std::uint64_t uptimeMs;  // the monotonic clock at the first event
        std::uint32_t gapMs;     // the server's difference between the two events
    };
    const Row rows[] = {
        {"LongPressEdge", 123'456'789, 300},
        {"DoubleClickEdge", 123'456'789, 200},
        {"AcrossTheWrap", (1ull << 32) - 100, 300},
        {"EarlyUptime", 20'000, 1},
    };
    for (const auto& row : rows) {
        for (std::uint64_t phase1 : {0ull, 1ull, 499'999ull, 999'999ull}) {
            for (std::uint64_t phase2 : {0ull, 250'000ull, 999'999ull}) {
                for (std::uint64_t lagMs : {0ull, 3ull}) {
                    EventClock clock;
                    const auto t1 = static_cast<std::uint32_t>(row.uptimeMs);
                    const auto t2 = static_cast<std::uint32_t>(row.uptimeMs + row.gapMs);
                    const auto a = clock.steady(t1, row.uptimeMs * ms + phase1);
                    const auto b =
                        clock.steady(t2, (row.uptimeMs + row.gapMs + lagMs) * ms + phase2);
                    EXPECT_EQ(b - a, row.gapMs * ms) << row.name << " " << phase1 << " " << phase2;
                    EXPECT_EQ(a % ms, 0u) << row.name;
                }
            }
        }
    }
}

// A server on another clock: one offset for all its events.
TEST(EventClock, AnotherClockKeepsExactDifferences) {
    EventClock clock;
    const std::uint64_t now = 5'000'000 * ms + 123'456;
    const auto a = clock.steady(77, now);
    const auto b = clock.steady(377, now + 300 * ms + 999'999);
    EXPECT_EQ(b - a, 300 * ms);
    EXPECT_LE(a, now);
}

}  // namespace
}  // namespace vostrel::x11
