/*
 * Checks when SinkOnDemand calls its maker and what it answers while it has no sink. A scripted
 * back end decides whether a sink can be made, counts those made and destroyed, and logs what
 * reaches them. The tests cover creation at construction, at a later post or by prepare, and
 * removal through away.
 */
#include "platform/sinks/sink_on_demand.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>


namespace vostrel {
namespace {

using Lines = std::vector<std::string>;

// A back end whose sink can be made only while the test says so. Every sink made logs into
// the same lines, and says when it goes.
struct Backend {
    bool available = false;
    int made = 0;
    int gone = 0;
    Lines log;

    class Sink final : public EventSink {
    public:
        explicit Sink(Backend& backend) : backend_(backend) {}
        // Counting in the destructor shows that the sink was really destroyed, not merely left
        // unused.
        ~Sink() override { ++backend_.gone; }
        // Any value but zero will do: it tells a forwarded answer from the 0 given when there is
        // no sink.
        std::uint64_t held() const override { return 0x20000; }
        bool makes(std::uint16_t) const override { return true; }
        bool switchesSpaces() const override { return true; }
        void postChord(const std::vector<KeyEvent>& events) override {
            backend_.log.push_back("chord of " + std::to_string(events.size()));
        }
        void postPreset(std::string_view name, const PresetEquivalent&) override {
            backend_.log.push_back("preset " + std::string(name));
        }
        void switchDesktop(SpaceDirection) override { backend_.log.push_back("desktop"); }
        bool postMedia(MediaKey, bool) override { return true; }
        bool postClick(std::int64_t button) override {
            backend_.log.push_back("click " + std::to_string(button));
            return true;
        }
        bool postScroll(ScrollDirection, std::int64_t) override { return true; }

    private:
        Backend& backend_;
    };

    // The maker and its sinks refer back to this object, so it has to outlive them. The tests
    // declare the Backend before the SinkOnDemand, which is therefore destroyed first.
    SinkOnDemand::Maker maker() {
        return [this]() -> std::unique_ptr<EventSink> {
            // Null means that no sink can be made now, and `made` stays as it is, so it counts
            // successes and not attempts.
            if (!available) return nullptr;
            ++made;
            return std::make_unique<Sink>(*this);
        };
    }
};

// Two events for the same key, which the sink logs as "chord of 2".
const std::vector<KeyEvent> chord{{46, true, 0, KeyEvent::Role::key}, {46, false, 0, KeyEvent::Role::key}};

TEST(SinkOnDemand, MadeAtTheStartWhereItCanBeAndOnlyOnce) {
    Backend backend;
    backend.available = true;
    SinkOnDemand sink(backend.maker());
    // The constructor has already called the maker, before anything is posted.
    EXPECT_EQ(backend.made, 1);
    sink.postChord(chord);
    EXPECT_TRUE(sink.postClick(2));
    EXPECT_EQ(sink.held(), 0x20000u);
    EXPECT_EQ(backend.made, 1);
    EXPECT_EQ(backend.log, (Lines{"chord of 2", "click 2"}));
}

TEST(SinkOnDemand, UntilItCanBeMadeEveryPostSaysItWasNotAndTheFirstAfterGoesThrough) {
    Backend backend;
    SinkOnDemand sink(backend.maker());
    sink.postChord(chord);
    sink.switchDesktop(SpaceDirection::right);
    EXPECT_FALSE(sink.postClick(2));
    EXPECT_FALSE(sink.postScroll(ScrollDirection::up, 1));
    EXPECT_FALSE(sink.postMedia(MediaKey::mute, true));
    // Queries also get the negative answer, although the back end's own sink would say true.
    EXPECT_FALSE(sink.makes(46));
    EXPECT_FALSE(sink.switchesSpaces());
    EXPECT_EQ(sink.held(), 0u);
    EXPECT_TRUE(backend.log.empty());

    backend.available = true;
    sink.postChord(chord);
    EXPECT_EQ(backend.made, 1);
    // One line only: the chord posted earlier was dropped, not kept for later.
    EXPECT_EQ(backend.log, (Lines{"chord of 2"}));
}

TEST(SinkOnDemand, PreparedAtTheCheckThatFindsTheAccess) {
    Backend backend;
    SinkOnDemand sink(backend.maker());
    // Availability changes after construction, so the sink counted below can only come from
    // prepare.
    backend.available = true;
    sink.prepare();
    EXPECT_EQ(backend.made, 1);
    sink.prepare();
    EXPECT_EQ(backend.made, 1);
}

TEST(SinkOnDemand, AwayRemovesTheSinkAndNothingIsMadeUntilBack) {
    Backend backend;
    backend.available = true;
    SinkOnDemand sink(backend.maker());
    sink.away(true);
    // The sink is destroyed during the call itself, not at the next post.
    EXPECT_EQ(backend.gone, 1);
    sink.postChord(chord);
    sink.prepare();
    EXPECT_FALSE(sink.postClick(2));
    // The back end is still available here, so it is being away that keeps post and prepare from
    // making another.
    EXPECT_EQ(backend.made, 1);
    EXPECT_TRUE(backend.log.empty());

    sink.away(false);
    EXPECT_TRUE(sink.postClick(3));
    // A second sink was made, since the first is gone; the chord posted while away is not
    // replayed.
    EXPECT_EQ(backend.made, 2);
    EXPECT_EQ(backend.log, (Lines{"click 3"}));
}

}  // namespace
}  // namespace vostrel
