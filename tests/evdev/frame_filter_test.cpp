/*
 * Feeds hand-built frames of evdev events to FrameFilter and compares what comes out, what the
 * decision callback was told and what the filter still holds. The filter keeps state from frame to
 * frame: which presses were swallowed, which buttons the clone has down, which presses are
 * followed and what motion is kept back. Frames within a test therefore build on each other and
 * their order matters. The first tests use a callback that answers button events only; the motion
 * tests use a scripted one that also says what becomes of kept motion.
 */
#include "platform/evdev/frame_filter.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "manual_scheduler.hpp"

namespace vostrel::evdev {
namespace {

using Events = std::vector<Event>;

// The default time of 7 is what ends the told strings, as in "25 3 0 7".
Event key(std::uint16_t code, std::int32_t value, std::uint64_t time = 7) {
    return {EV_KEY, code, value, time};
}
Event rel(std::uint16_t code, std::int32_t value) {
    return {EV_REL, code, value, 7};
}
Event report(std::uint64_t time = 7) {
    return {EV_SYN, SYN_REPORT, 0, time};
}

// A handler that swallows the presses of the buttons given and records what it is told.
struct Handler {
    std::set<std::int64_t> swallowing;
    std::vector<std::string> told;

    // The callback points back at this handler, so one made anew for each frame still adds to the
    // same record, and the handler must outlive the call.
    FrameFilter::Decide decide() {
        return [this](MouseEventType type, const MouseEvent& event) {
            // Four numbers in order: event type, button, flags, time.
            told.push_back(std::to_string(static_cast<unsigned>(type)) + " " +
                           std::to_string(event.button) + " " + std::to_string(event.flags) + " " +
                           std::to_string(event.timestamp));
            // Only presses are ever answered with a swallow. When a release disappears, it is
            // because the filter remembers its press.
            return isPress(type) && swallowing.contains(event.button);
        };
    }
};

TEST(FrameFilter, WithNothingSwallowedEveryFramePassesUnchanged) {
    FrameFilter filter;
    Handler handler;
    const std::vector<Events> frames = {
        {key(BTN_LEFT, 1), report()},
        {rel(REL_X, 5), rel(REL_Y, -3), key(BTN_SIDE, 1), report()},
        {rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120), report()},
        {rel(REL_HWHEEL_HI_RES, 30), report()},  // a fraction of a notch
        {{EV_MSC, MSC_SCAN, 0x90004, 7}, key(BTN_EXTRA, 1), report()},
        {key(BTN_EXTRA, 0), key(BTN_SIDE, 0), key(BTN_LEFT, 0), report()},
    };
    for (const auto& frame : frames) EXPECT_EQ(filter.frame(frame, 0, handler.decide()), frame);
    // Every button pressed in the frames was released again, so nothing is left down.
    EXPECT_FALSE(filter.holds());
    // Three presses and three releases; the motion, wheel and scan code events are not told.
    EXPECT_EQ(handler.told.size(), 6u);
}

// The press decides for the whole stroke: its autorepeat and its release go the same way without a
// new answer.
TEST(FrameFilter, SwallowedPressAndItsReleaseAreDroppedAndTheRestKeepsItsOrder) {
    FrameFilter filter;
    Handler handler{{3}, {}};
    EXPECT_EQ(filter.frame(Events{rel(REL_X, 2), key(BTN_SIDE, 1), rel(REL_Y, 1), report()}, 0,
                           handler.decide()),
              (Events{rel(REL_X, 2), rel(REL_Y, 1), report()}));
    // Autorepeat of the swallowed button, and a frame of nothing else, leave nothing to write.
    EXPECT_TRUE(filter.frame(Events{key(BTN_SIDE, 2), report()}, 0, handler.decide()).empty());
    // The mapping may change meanwhile: the release follows the press.
    handler.swallowing.clear();
    // The handler would now let button 3 pass, yet the release is dropped. Passing it would give
    // the clone a release without a press.
    EXPECT_TRUE(filter.frame(Events{key(BTN_SIDE, 0), report()}, 0, handler.decide()).empty());
    EXPECT_FALSE(filter.holds());
    // Both were told, press and release.
    EXPECT_EQ(handler.told, (std::vector<std::string>{"25 3 0 7", "26 3 0 7"}));
}

TEST(FrameFilter, ButtonsAreToldWithTheirSystemNumbersTypesFlagsAndTimes) {
    FrameFilter filter;
    Handler handler;
    (void)filter.frame(Events{key(BTN_LEFT, 1, 100), key(BTN_RIGHT, 1, 100),
                              key(BTN_MIDDLE, 1, 100), key(BTN_TASK, 1, 100), report()},
                       0x40000, handler.decide());
    (void)filter.frame(Events{key(BTN_LEFT, 0, 200), key(BTN_RIGHT, 0, 200), report()}, 0,
                       handler.decide());
    // The left button has types 1 and 2, the right one 3 and 4, and the others share 25 for a
    // press. 262144 is the 0x40000 handed in with the first frame; the second frame got 0, so its
    // releases carry 0. Each entry keeps its own event's time, 100 or 200.
    EXPECT_EQ(handler.told,
              (std::vector<std::string>{"1 0 262144 100", "3 1 262144 100", "25 2 262144 100",
                                        "25 7 262144 100", "2 0 0 200", "4 1 0 200"}));
}

TEST(FrameFilter, KeysThatAreNotMouseButtonsPassUntold) {
    FrameFilter filter;
    // Button 0 is the left one. Swallowing it would expose a filter that took BTN_0, or a key it
    // cannot place, for button 0.
    Handler handler{{0}, {}};
    const Events frame{key(BTN_0, 1), key(KEY_A, 1), key(BTN_TOUCH, 1), report()};
    EXPECT_EQ(filter.frame(frame, 0, handler.decide()), frame);
    EXPECT_TRUE(handler.told.empty());
}

// Three buttons in three states: BTN_LEFT passed and still down, BTN_SIDE swallowed, BTN_EXTRA
// passed and already released. Only the first needs a release on the clone.
TEST(FrameFilter, ReleaseAllLetsGoOfWhatTheCloneHoldsOnly) {
    FrameFilter filter;
    Handler handler{{3}, {}};
    (void)filter.frame(Events{key(BTN_LEFT, 1), key(BTN_SIDE, 1), key(BTN_EXTRA, 1), report()}, 0,
                       handler.decide());
    (void)filter.frame(Events{key(BTN_EXTRA, 0), report()}, 0, handler.decide());
    EXPECT_TRUE(filter.holds());
    const auto released = filter.releaseAll();
    // One release and the report that ends the frame.
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].type, EV_KEY);
    EXPECT_EQ(released[0].code, BTN_LEFT);
    EXPECT_EQ(released[0].value, 0);
    EXPECT_EQ(released[1].code, SYN_REPORT);
    EXPECT_FALSE(filter.holds());
    // The first call cleared the state, so a second one writes no release twice.
    EXPECT_TRUE(filter.releaseAll().empty());
}

TEST(FrameFilter, AfterLostEventsAReleaseOfAForgottenSwallowedPressPasses) {
    // The handler forgot the press too; the clone never had it down, so its release changes
    // nothing there.
    FrameFilter filter;
    Handler handler{{3}, {}};
    (void)filter.frame(Events{key(BTN_SIDE, 1), report()}, 0, handler.decide());
    // Without the remembered press, the release is judged by the handler's answer alone, which is
    // to pass.
    filter.forgetSwallowed();
    EXPECT_EQ(filter.frame(Events{key(BTN_SIDE, 0), report()}, 0, handler.decide()),
              (Events{key(BTN_SIDE, 0), report()}));
}

// The work a decision leaves runs at its own event, before the next one is decided: a lone
// click's chord comes in its order, and posts reach the main thread in event order.
TEST(FrameFilter, EachDecisionIsCarriedOutBeforeTheNextEvent) {
    FrameFilter filter;
    std::vector<std::string> log;
    testing::ManualScheduler main;
    // Button 3 is swallowed with work to run on the spot; any other passes with work to be posted
    // to the scheduler named in the decision.
    const FrameFilter::Decide decide = [&](MouseEventType type, const MouseEvent& event) {
        const std::string what = std::to_string(static_cast<unsigned>(type)) + " " +
                                 std::to_string(event.button);
        log.push_back("decide " + what);
        if (event.button == 3)
            return TapDecision{true, TapDecision::Runs::here, [&log, what] {
                                   // The text is captured by value, since the work can run after
                                   // this callback has returned and its local string is gone.
                                   log.push_back("here " + what);
                               }};
        return TapDecision{false, TapDecision::Runs::posted,
                           [&log, what] { log.push_back("posted " + what); }, &main};
    };
    EXPECT_EQ(filter.frame(Events{key(BTN_SIDE, 1), key(BTN_EXTRA, 1), report()}, 0, decide),
              (Events{key(BTN_EXTRA, 1), report()}));
    // The work of button 3 stands between the two decisions. That of button 4 is missing, as
    // nothing has drained the scheduler yet.
    EXPECT_EQ(log, (std::vector<std::string>{"decide 25 3", "here 25 3", "decide 25 4"}));
    main.drain();
    EXPECT_EQ(log.back(), "posted 25 4");
}

using Kept = TapDecision::Kept;

// The answer to one motion event: swallowed or not, and what becomes of the motion kept.
struct Answer {
    bool swallow = false;
    Kept kept = Kept::stays;
};

// Swallows the presses of BTN_SIDE, answers the motion events in turn as scripted (passing
// them once the script is done) and the release as asked; records what it is told.
struct Scripted {
    explicit Scripted(std::vector<Answer> answers = {}, Kept release = Kept::stays)
        : motions(std::move(answers)), atRelease(release) {}

    std::vector<Answer> motions;
    Kept atRelease;
    std::vector<std::string> told;
    std::size_t next = 0;

    FrameFilter::Decide decide() {
        return [this](MouseEventType type, const MouseEvent& event) {
            if (type == MouseEventType::mouseMoved) {
                // The movement is cut to whole numbers, which loses nothing with the whole steps
                // these frames use.
                told.push_back("moved " + std::to_string(event.button) + " " +
                               std::to_string(static_cast<int>(event.dx)) + " " +
                               std::to_string(static_cast<int>(event.dy)) + " " +
                               std::to_string(event.timestamp));
                // Past the end of the script the default answer applies, so a test need only list
                // the answers that matter.
                const Answer answer = next < motions.size() ? motions[next++] : Answer{};
                TapDecision decision(answer.swallow);
                decision.kept = answer.kept;
                return decision;
            }
            told.push_back(std::to_string(static_cast<unsigned>(type)) + " " +
                           std::to_string(event.button));
            // This holds for the release as well as the press. What becomes of the kept motion is
            // set at a release only.
            TapDecision decision(event.button == 3);
            if (!isPress(type)) decision.kept = atRelease;
            return decision;
        };
    }
};

ButtonSet buttons(std::initializer_list<std::size_t> numbers) {
    ButtonSet set;
    for (auto number : numbers) set.set(number);
    return set;
}

// Everything the clone is given for the frames, in order.
Events run(FrameFilter& filter, Scripted& handler, const std::vector<Events>& frames) {
    Events written;
    for (const auto& frame : frames) {
        const auto out = filter.frame(frame, 0, handler.decide());
        written.insert(written.end(), out.begin(), out.end());
    }
    return written;
}

// The second frame gives "moved 3 5 -1 10": button 3, 3 + 2 = 5 across, -1 down, at the report's
// time. The step that came before the press in the same frame is counted too. In the frame of the
// release the buttons go first, so its motion finds nothing followed and is not told.
TEST(FrameFilterMotion, AFollowedPressHandsEachFramesMotionAsOneEventAfterItsButtons) {
    FrameFilter filter;
    filter.follow(buttons({3}));
    Scripted handler;
    const std::vector<Events> frames = {
        {rel(REL_X, 1), report(5)},  // nothing held: never told
        {rel(REL_X, 3), key(BTN_SIDE, 1, 10), rel(REL_Y, -1), rel(REL_X, 2), report(10)},
        {rel(REL_WHEEL, 1), report(20)},  // no motion: nothing to tell
        {rel(REL_Y, 4), report(30)},
        {key(BTN_SIDE, 0, 40), rel(REL_X, 1), report(40)},  // the release ends it
        {rel(REL_X, 1), report(50)},
    };
    // Motion the handler passes goes on where it was.
    EXPECT_EQ(run(filter, handler, frames),
              (Events{rel(REL_X, 1), report(5), rel(REL_X, 3), rel(REL_Y, -1), rel(REL_X, 2),
                      report(10), rel(REL_WHEEL, 1), report(20), rel(REL_Y, 4), report(30),
                      rel(REL_X, 1), report(40), rel(REL_X, 1), report(50)}));
    EXPECT_EQ(handler.told, (std::vector<std::string>{"25 3", "moved 3 5 -1 10", "moved 3 0 4 30",
                                                      "26 3"}));
}

TEST(FrameFilterMotion, ButtonsNotFollowedNeverHandMotionOn) {
    FrameFilter filter;
    filter.follow(buttons({3}));
    // The script would swallow the first motion told, so motion that comes through whole proves
    // the handler was not asked.
    Scripted handler(std::vector<Answer>{{true}});
    const std::vector<Events> frames = {
        {key(BTN_EXTRA, 1), report()}, {rel(REL_X, 4), rel(REL_Y, 4), report()},
        {key(BTN_EXTRA, 0), report()}, {key(BTN_LEFT, 1), report()},
        {rel(REL_X, -2), report()},    {key(BTN_LEFT, 0), report()},
    };
    Events expected;
    for (const auto& frame : frames) expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(run(filter, handler, frames), expected);
    EXPECT_EQ(handler.told, (std::vector<std::string>{"25 4", "26 4", "1 0", "2 0"}));
}

// BTN_SIDE followed and swallowed: its motion kept back, summed, and what becomes of it.
struct KeptCase {
    const char* name;
    std::vector<Answer> motions;
    Kept atRelease;
    std::vector<Events> frames;
    Events written;
};

TEST(FrameFilterMotion, MotionKeptBackIsGivenBackInOnePieceOrDropped) {
    const Events press{key(BTN_SIDE, 1), rel(REL_X, 3), rel(REL_Y, -1), report()};
    const Events wheelAndMotion{rel(REL_X, 2), rel(REL_WHEEL, 1), report()};
    const Events release{key(BTN_SIDE, 0), report()};
    // Swallowed, with the motion kept so far left as it is.
    const Answer keep{true};
    // In the first row the press frame writes nothing and keeps (3, -1). The next frame passes its
    // wheel step and adds 2, so the release gives back (5, -1) with a report of its own. In the
    // fourth row the drop clears (3, -1) before the new step of 4 is kept, so only the 4 comes
    // back.
    const std::vector<KeptCase> cases = {
        {"given back at the release, ahead of it; the wheel passed at once",
         {keep, keep},
         Kept::giveBack,
         {press, wheelAndMotion, release},
         {rel(REL_WHEEL, 1), report(), rel(REL_X, 5), rel(REL_Y, -1), report()}},
        {"dropped at the release",
         {keep, keep},
         Kept::drop,
         {press, wheelAndMotion, release},
         {rel(REL_WHEEL, 1), report()}},
        {"given back at a motion that passes, ahead of it, and later motion passes",
         {keep, {false, Kept::giveBack}},
         Kept::stays,
         {press, {rel(REL_X, 4), report()}, {rel(REL_Y, 1), report()}, release},
         {rel(REL_X, 3), rel(REL_Y, -1), report(), rel(REL_X, 4), report(), rel(REL_Y, 1),
          report()}},
        {"dropped at a swallowed motion, which is kept from then on",
         {keep, {true, Kept::drop}},
         Kept::giveBack,
         {press, {rel(REL_X, 4), report()}, release},
         {rel(REL_X, 4), report()}},
        {"left kept when the last followed press ends: it goes on",
         {keep},
         Kept::stays,
         {press, release},
         {rel(REL_X, 3), rel(REL_Y, -1), report()}},
    };
    for (const auto& c : cases) {
        // A new filter for each row, so that no kept motion or held button carries over.
        FrameFilter filter;
        filter.follow(buttons({3}));
        Scripted handler(c.motions, c.atRelease);
        EXPECT_EQ(run(filter, handler, c.frames), c.written) << c.name;
        EXPECT_FALSE(filter.holds()) << c.name;
    }
}

// Whether a press is followed is settled when it goes down; a later follow() counts from the next
// press on.
TEST(FrameFilterMotion, APressKeepsWhatItWasFollowedAsWhileTheButtonsChange) {
    FrameFilter filter;
    filter.follow(buttons({3}));
    Scripted handler(std::vector<Answer>{{true}, {true}}, Kept::giveBack);
    (void)filter.frame(Events{key(BTN_SIDE, 1), report()}, 0, handler.decide());
    filter.follow({});
    // No button is followed any more, yet this motion is still told and kept, because the press
    // under way began as a followed one.
    EXPECT_TRUE(filter.frame(Events{rel(REL_X, 6), report()}, 0, handler.decide()).empty());
    EXPECT_EQ(filter.frame(Events{key(BTN_SIDE, 0), report()}, 0, handler.decide()),
              (Events{rel(REL_X, 6), report()}));
    // The next press is not followed.
    (void)filter.frame(Events{key(BTN_SIDE, 1), report()}, 0, handler.decide());
    EXPECT_EQ(filter.frame(Events{rel(REL_X, 1), report()}, 0, handler.decide()),
              (Events{rel(REL_X, 1), report()}));
    // Only the first press has a "moved" entry; the second began after the set was emptied.
    EXPECT_EQ(handler.told, (std::vector<std::string>{"25 3", "moved 3 6 0 7", "26 3", "25 3"}));
}

// Kept motion belongs to a press the filter no longer knows, so the 6 steps are lost rather than
// written late.
TEST(FrameFilterMotion, AfterLostEventsTheKeptMotionAndTheFollowingAreForgotten) {
    FrameFilter filter;
    filter.follow(buttons({3}));
    Scripted handler(std::vector<Answer>{{true}, {true}}, Kept::giveBack);
    (void)filter.frame(Events{key(BTN_SIDE, 1), rel(REL_X, 6), report()}, 0, handler.decide());
    filter.forgetSwallowed();
    // The script has a second swallow ready, so the motion passing shows that it was not asked.
    EXPECT_EQ(filter.frame(Events{rel(REL_X, 1), report()}, 0, handler.decide()),
              (Events{rel(REL_X, 1), report()}));
    // The answer here is to give back, but nothing is left to give: the release comes out alone,
    // without the 6.
    EXPECT_EQ(filter.frame(Events{key(BTN_SIDE, 0), report()}, 0, handler.decide()),
              (Events{key(BTN_SIDE, 0), report()}));
    EXPECT_EQ(handler.told, (std::vector<std::string>{"25 3", "moved 3 6 0 7", "26 3"}));
}

}  // namespace
}  // namespace vostrel::evdev
