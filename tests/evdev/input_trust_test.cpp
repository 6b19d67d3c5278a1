/*
 * Checks when the evdev back end counts as trusted, from two inputs: whether the session is in
 * front and what access there is to the mice and uinput. Each row states both, runs one check on a
 * new trust object and compares the answer. It also counts how often the sink was made, since a
 * successful check has that effect and a failed one must not.
 */
#include "platform/evdev/evdev_input_trust.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sinks/no_display_sink.hpp"

namespace vostrel::evdev {
namespace {

// Devices whose access the test states; nothing is ever opened.
class StatedAccess final : public InputAccess {
public:
    AccessFacts stated;
    // An empty descriptor, so that even a caller that tried to open a device would touch none.
    Descriptor openMouse(const std::string&) override { return {}; }
    Descriptor openUinput() override { return {}; }
    std::uint64_t heldModifiers() override { return 0; }
    AccessFacts facts() override { return stated; }
};

// The other two sets of facts differ from this one in a single value each, so a failing row points
// at one condition.
constexpr AccessFacts granted{
    .uinputExists = true, .uinputWritable = true, .mice = 1, .readableMice = 1};
constexpr AccessFacts noUinput{
    .uinputExists = true, .uinputWritable = false, .mice = 1, .readableMice = 1};
constexpr AccessFacts unreadableMouse{
    .uinputExists = true, .uinputWritable = true, .mice = 1, .readableMice = 0};

struct TrustCase {
    const char* name;
    bool inFront;
    AccessFacts facts;
    bool trusted;
};

const TrustCase trustCases[] = {
    {"InFrontWithAccess", true, granted, true},
    {"AnotherSessionInFront", false, granted, false},
    {"UinputNotWritable", true, noUinput, false},
    {"MouseNotReadable", true, unreadableMouse, false},
};

class EvdevTrust : public ::testing::TestWithParam<TrustCase> {};

// Trusted only with the session in front and the access there; the check that finds it so
// makes the keyboard, and no other check touches it.
TEST_P(EvdevTrust, TrustedOnlyInFrontWithTheAccessAndThenTheSinkIsMade) {
    const auto& c = GetParam();
    StatedAccess access;
    access.stated = c.facts;
    int made = 0;
    // Off while the SinkOnDemand is constructed, so an attempt made there would get nothing and
    // not be counted. What is counted comes from the trust check.
    bool makeable = false;
    SinkOnDemand sink([&]() -> std::unique_ptr<EventSink> {
        if (!makeable) return nullptr;
        ++made;
        return std::make_unique<NoDisplaySink>();
    });
    makeable = true;
    EvdevInputTrust trust(
        access, [&] { return c.inFront; }, sink);
    EXPECT_EQ(trust.trusted(), c.trusted);
    EXPECT_EQ(made, c.trusted ? 1 : 0);
}

// The row names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, EvdevTrust, ::testing::ValuesIn(trustCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel::evdev
