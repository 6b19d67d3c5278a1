#pragma once

#include "platform/event_sink.hpp"

namespace vostrel {

// Where synthetic input goes when there is no display: nowhere. Every post says it was not
// made, so each action reports its failure; the engine reports itself untrusted.
class NoDisplaySink final : public EventSink {
public:
    [[nodiscard]] std::uint64_t held() const override { return 0; }
    [[nodiscard]] bool makes(std::uint16_t) const override { return false; }
    [[nodiscard]] bool switchesSpaces() const override { return false; }
    void postChord(const std::vector<KeyEvent>&) override {}
    void postPreset(std::string_view, const PresetEquivalent&) override {}
    void switchDesktop(SpaceDirection) override {}
    bool postMedia(MediaKey, bool) override { return false; }
    bool postClick(std::int64_t) override { return false; }
    bool postScroll(ScrollDirection, std::int64_t) override { return false; }
};

}  // namespace vostrel
