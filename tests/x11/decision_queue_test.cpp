#include "platform/x11/decision_queue.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vostrel::x11 {
namespace {

using namespace std::chrono_literals;

// One case: a script of what the tap hears, one step a word group separated by ';', and
// what the queue answers, one word per step that answers:
//   raw B@T keep|pass [uncaught]   the handler's answer to a raw press
//   early B@T keep|pass            a press decided from its core event
//   twin B@T                       the raw twin of a core press: its early answer, or "-"
//   press B@T [async]              a core press: "waits", or the answer to the frozen pointer
//   up B@T [others]                a core release: "keep", "none" or "over" with its replays
//   wait MS                        the manual clock moves on: "answer T" when a release is due
struct Case {
    const char* name;
    const char* script;
    const char* answers;
};

const char* word(DecisionQueue::Answer answer) {
    switch (answer) {
        case DecisionQueue::Answer::none:
            return "none";
        case DecisionQueue::Answer::keep:
            return "keep";
        case DecisionQueue::Answer::replay:
            return "replay";
        case DecisionQueue::Answer::over:
            return "over";
    }
    return "?";
}

std::string run(const char* script) {
    DecisionQueue queue;
    DecisionQueue::Clock::time_point now{};
    std::istringstream steps(script);
    std::string step;
    std::string answers;
    auto say = [&](const std::string& answer) {
        if (!answers.empty()) answers += ' ';
        answers += answer;
    };
    while (std::getline(steps, step, ';')) {
        std::istringstream in(step);
        std::string kind, at, flag;
        in >> kind >> at >> flag;
        std::uint32_t button = 0, time = 0;
        char sign = 0;
        std::istringstream(at) >> button >> sign >> time;
        if (kind == "raw") {
            std::string caught;
            in >> caught;
            queue.decide({button, time, flag == "keep", caught != "uncaught"});
        } else if (kind == "early") {
            queue.decideEarly({button, time, flag == "keep"});
        } else if (kind == "twin") {
            auto keep = queue.takeEarly(button, time);
            say(!keep ? "-" : *keep ? "kept" : "passed");
        } else if (kind == "press") {
            auto keep = queue.take(button, time, !queue.inGrab());
            say(keep ? word(queue.press(button, *keep, flag == "async")) : "waits");
        } else if (kind == "up") {
            const auto answer = queue.release(button, flag == "others", time, now);
            std::string said = word(answer);
            for (auto replay : queue.takeReplays()) said += "+" + std::to_string(replay);
            say(said);
        } else if (kind == "wait") {
            now += std::chrono::milliseconds(std::stoi(at));
            if (auto due = queue.overdue(now)) say("answer " + std::to_string(*due));
        } else {
            ADD_FAILURE() << "unknown step: " << step;
        }
    }
    return answers;
}

class DecisionQueueScript : public ::testing::TestWithParam<Case> {};

TEST_P(DecisionQueueScript, AnswersAsTheGrabsNeed) {
    EXPECT_EQ(run(GetParam().script), GetParam().answers) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecisionQueueScript,
    ::testing::Values(
        Case{"KeptPressThawsThenItsReleaseWaits", "raw 9@5 keep; press 9@5; up 9@7; wait 249",
             "keep over"},
        Case{"LastReleaseAnsweredAfterTheBound", "raw 9@5 keep; press 9@5; up 9@7; wait 250",
             "keep over answer 7"},
        Case{"NextGrabShowsTheReleaseEndedIt",
             "raw 9@5 keep; press 9@5; up 9@7; raw 9@8 keep; press 9@8; wait 300",
             "keep over keep"},
        Case{"PassedPressIsReplayed", "raw 9@5 pass; press 9@5; wait 300", "replay"},
        Case{"CorePressBeforeItsAnswerWaits", "press 9@5; raw 9@5 keep; press 9@5", "waits keep"},
        Case{"SameMillisecondPrefersTheCaughtPress",
             "raw 9@5 pass uncaught; raw 9@5 keep; press 9@5", "keep"},
        Case{"UncaughtPressNeverStartsAGrab", "raw 9@5 keep uncaught; press 9@5", "waits"},
        Case{"OlderAnswersGoOnceALaterCoreComes",
             "raw 9@5 keep; raw 9@6 pass; press 9@6; press 9@5", "replay waits"},
        Case{"PassedInsideAKeptGrabIsClickedAfter",
             "raw 9@5 keep; press 9@5; raw 8@6 pass uncaught; press 8@6; up 8@7; up 9@8",
             "keep keep keep over+8"},
        Case{"ReleaseWithOthersDownIsAnswered", "raw 9@5 keep; press 9@5; up 9@7 others",
             "keep keep"},
        Case{"AsyncGrabNeverAnswersAndClicksWhatWasPassed",
             "raw 9@5 pass; press 9@5 async; up 9@7; wait 300", "none over+9"},
        Case{"AsyncGrabKeepsWithoutAnswers",
             "raw 9@5 keep; press 9@5 async; raw 8@6 keep; press 8@6; up 8@7; up 9@8",
             "none none none over"},
        Case{"EarlyAnswerTakenByItsTwinOnce", "early 9@5 keep; twin 9@5; twin 9@5", "kept -"},
        Case{"EarlyAnswerForAnotherPressStays", "early 9@5 pass; twin 9@6; twin 9@5", "- passed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecisionQueue, ForgetsTheOldestBeyondItsBound) {
    DecisionQueue queue;
    for (std::uint32_t time = 0; time <= DecisionQueue::bound; ++time)
        queue.decide({9, time, true, false});
    EXPECT_FALSE(queue.take(9, 0, false));
    EXPECT_EQ(queue.take(9, 1, false), true);
}

TEST(DecisionQueue, UncaughtAnswerServesOnlyInsideAGrab) {
    DecisionQueue queue;
    queue.decide({9, 5, true});
    queue.decide({8, 6, false, false});
    EXPECT_FALSE(queue.answered(8, 6));
    ASSERT_EQ(queue.take(9, 5, true), true);
    EXPECT_EQ(queue.press(9, true, false), DecisionQueue::Answer::keep);
    EXPECT_TRUE(queue.answered(8, 6));
}

}  // namespace
}  // namespace vostrel::x11
