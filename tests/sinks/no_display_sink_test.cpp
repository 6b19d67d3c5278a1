/*
 * Runs real Executor actions against NoDisplaySink, with a fake workspace, fake accessibility and
 * a hand-driven clock. Each row pairs an action with the message it must produce, and the test
 * collects what the executor passes to its error callback.
 */
#include "platform/sinks/no_display_sink.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/executor.hpp"
#include "fakes/fake_accessibility.hpp"
#include "fakes/fake_workspace.hpp"
#include "manual_scheduler.hpp"

namespace vostrel {
namespace {

struct NoDisplayCase {
    const char* name;
    Action action;
    std::string_view failure;
};

const NoDisplayCase noDisplayCases[] = {
    {"Chord", Action::keys({Chord{8, Chord::command, "C"}}), Executor::noKeyboardEvents},
    {"Click", Action::click(2), Executor::noClick},
    {"Scroll", Action::scroll(ScrollDirection::down, 3), Executor::noScroll},
    {"DesktopSwitch", Action::preset("Next desktop"), Executor::noDesktopShortcut},
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// Without a display an action is not lost in silence: each says why it did nothing.
TEST_P(NoDisplay, EveryActionThatPostsInputReportsItsFailure) {
    testing::ManualScheduler scheduler;
    NoDisplaySink sink;
    testing::FakeWorkspace workspace;
    testing::FakeAccessibility accessibility;
    auto executor = Executor::create(scheduler, sink, workspace, accessibility);
    std::vector<std::string> errors;
    // Set before run, so that a failure reported at once is caught too.
    executor->error = [&](const std::string& text) { errors.push_back(text); };
    executor->run(GetParam().action);
    // Runs posted tasks and any timers due within 200 ms, without real waiting.
    scheduler.advance(std::chrono::milliseconds(200));
    // Comparing the whole list also rules out a second report or an additional message.
    EXPECT_EQ(errors, std::vector<std::string>{std::string(GetParam().failure)});
}

INSTANTIATE_TEST_SUITE_P(Rows, NoDisplay, ::testing::ValuesIn(noDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
