/*
 * Passes each event sink call on to a real sink that exists only once its maker has succeeded. The
 * calls meet in sink(), which under the lock returns the present sink or tries the maker, so a
 * null result is tried again at the next call. Without a sink the queries and the bool posts
 * answer 0 or false, and the other posts do nothing.
 */
#include "platform/sinks/sink_on_demand.hpp"

namespace vostrel {

SinkOnDemand::SinkOnDemand(Maker make) : make_(std::move(make)) {
    (void)sink();
}

std::uint64_t SinkOnDemand::held() const {
    auto* made = sink();
    return made ? made->held() : 0;
}

bool SinkOnDemand::makes(std::uint16_t code) const {
    auto* made = sink();
    return made && made->makes(code);
}

bool SinkOnDemand::switchesSpaces() const {
    auto* made = sink();
    return made && made->switchesSpaces();
}

void SinkOnDemand::postChord(const std::vector<KeyEvent>& events) {
    if (auto* made = sink()) made->postChord(events);
}

void SinkOnDemand::postPreset(std::string_view name, const PresetEquivalent& equivalent) {
    if (auto* made = sink()) made->postPreset(name, equivalent);
}

void SinkOnDemand::switchDesktop(SpaceDirection direction) {
    if (auto* made = sink()) made->switchDesktop(direction);
}

bool SinkOnDemand::postMedia(MediaKey key, bool down) {
    auto* made = sink();
    return made && made->postMedia(key, down);
}

bool SinkOnDemand::postClick(std::int64_t button) {
    auto* made = sink();
    return made && made->postClick(button);
}

bool SinkOnDemand::postScroll(ScrollDirection direction, std::int64_t notches) {
    auto* made = sink();
    return made && made->postScroll(direction, notches);
}

void SinkOnDemand::prepare() const {
    (void)sink();
}

void SinkOnDemand::away(bool away) {
    std::lock_guard lock(making_);
    away_ = away;
    // Coming back makes no sink here: prepare() or the next forwarded call does, once away_ is
    // false.
    if (away) sink_.reset();
}

EventSink* SinkOnDemand::sink() const {
    std::lock_guard lock(making_);
    if (!sink_ && !away_) sink_ = make_();
    return sink_.get();
}

}  // namespace vostrel
