#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/event_sink.hpp"

namespace vostrel {

// A back end's sink, made at the start and, failing that, when next needed until it can be:
// the access it needs may come only after the engine started (a udev rule put in place, then
// Check Again). Made at the start where it can be, since a desktop takes a while to take up a
// new keyboard and what is typed on it before then is lost. Until made, it posts nothing and
// says so. Any thread: the access check makes it on the main thread while the tap thread may
// send a chord.
class SinkOnDemand final : public EventSink {
public:
    // Makes the sink, or null while it cannot be made.
    using Maker = std::function<std::unique_ptr<EventSink>()>;

    explicit SinkOnDemand(Maker make);

    [[nodiscard]] std::uint64_t held() const override;
    [[nodiscard]] bool makes(std::uint16_t code) const override;
    [[nodiscard]] bool switchesSpaces() const override;
    void postChord(const std::vector<KeyEvent>& events) override;
    void postPreset(std::string_view name, const PresetEquivalent& equivalent) override;
    void switchDesktop(SpaceDirection direction) override;
    bool postMedia(MediaKey key, bool down) override;
    bool postClick(std::int64_t button) override;
    bool postScroll(ScrollDirection direction, std::int64_t notches) override;

    // Access granted after the start: made at the check that finds it, still before a chord.
    void prepare() const;
    // While another session is in front the sink is removed, and made again after.
    void away(bool away);

private:
    EventSink* sink() const;

    Maker make_;
    mutable std::mutex making_;
    bool away_ = false;                        // guarded by making_
    mutable std::unique_ptr<EventSink> sink_;  // guarded by making_
};

}  // namespace vostrel
