#pragma once

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/event_sink.hpp"

namespace vostrel::testing {

// Records every synthetic event in order, as lines a test compares whole:
// "key 55 down 0x120000"; "lift 56 up 0x0" and "restore 56 down 0x20000" around a chord for a
// held modifier that is not part of it; "space 59 up 0x0"; "media 0 down 0xa00 0xa00"; and
// "preset Name" before the keys of a chord that came from a preset.
class FakeSink final : public EventSink {
public:
    std::uint64_t physical = 0;
    std::set<std::uint16_t> unmakeable;
    bool spaces = true;
    bool mediaFails = false;

    std::vector<std::string> log;
    std::vector<KeyEvent> chordEvents;
    std::vector<KeyEvent> spaceEvents;
    std::vector<MediaEvent> mediaEvents;
    std::vector<std::optional<std::string>> chordPresets;

    std::uint64_t held() const override { return physical; }
    bool makes(std::uint16_t code) const override { return !unmakeable.contains(code); }
    bool switchesSpaces() const override { return spaces; }

    void postChord(const std::vector<KeyEvent>& events,
                   const std::optional<std::string>& preset) override {
        chordPresets.push_back(preset);
        if (preset) log.push_back("preset " + *preset);
        for (const auto& event : events) {
            chordEvents.push_back(event);
            log.push_back(line(kind(event.role), event));
        }
    }
    void postSpaceEvent(const KeyEvent& event) override {
        spaceEvents.push_back(event);
        log.push_back(line("space", event));
    }
    bool postMedia(const MediaEvent& event) override {
        if (mediaFails) return false;
        mediaEvents.push_back(event);
        char text[96];
        std::snprintf(text, sizeof text, "media %u %s 0x%llx 0x%llx", unsigned{event.key},
                      event.down ? "down" : "up", static_cast<unsigned long long>(event.modifiers),
                      static_cast<unsigned long long>(event.data1));
        log.emplace_back(text);
        return true;
    }

    static const char* kind(KeyEvent::Role role) {
        switch (role) {
            case KeyEvent::Role::lift:
                return "lift";
            case KeyEvent::Role::restore:
                return "restore";
            case KeyEvent::Role::key:
                break;
        }
        return "key";
    }

    static std::string line(const char* kind, const KeyEvent& event) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %u %s 0x%llx", kind, unsigned{event.code},
                      event.down ? "down" : "up", static_cast<unsigned long long>(event.flags));
        return text;
    }
};

}  // namespace vostrel::testing
