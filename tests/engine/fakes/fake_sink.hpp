/*
 * Takes the place of the system's event output in engine tests: posting calls write what they were
 * asked into one text log, and chords, presets, desktop switches and media keys also go into typed
 * lists. The public fields at the top are the test's inputs, setting what the queries answer and
 * which posts fail. Order across the kinds of event shows in the log alone, since each typed list
 * holds one kind.
 */
#pragma once

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/event_sink.hpp"

namespace vostrel::testing {

// Records every synthetic event in order, as lines a test compares whole:
// "key 55 down 0x120000"; "lift 56 up 0x0" and "restore 56 down 0x20000" around a chord for a
// held modifier that is not part of it; "desktop left"; "media 0 down"; and
// "preset Copy 0x40000+46" (flags and evdev key) or "preset Minimize minimize" for a preset's
// equivalent; "click 2"; "scroll up 3".
class FakeSink final : public EventSink {
public:
    std::uint64_t physical = 0;
    // A set of exceptions: left empty, makes answers true for every code.
    std::set<std::uint16_t> unmakeable;
    bool spaces = true;
    bool mediaFails = false;
    bool pointerFails = false;

    std::vector<std::string> log;
    std::vector<KeyEvent> chordEvents;
    std::vector<SpaceDirection> desktops;
    std::vector<std::pair<MediaKey, bool>> mediaEvents;
    std::vector<std::string> presetsPosted;

    std::uint64_t held() const override { return physical; }
    bool makes(std::uint16_t code) const override { return !unmakeable.contains(code); }
    bool switchesSpaces() const override { return spaces; }

    void postChord(const std::vector<KeyEvent>& events) override {
        for (const auto& event : events) {
            chordEvents.push_back(event);
            log.push_back(line(kind(event.role), event));
        }
    }
    void postPreset(std::string_view name, const PresetEquivalent& equivalent) override {
        presetsPosted.emplace_back(name);
        std::string text = "preset " + std::string(name) + " ";
        if (const auto* combo = std::get_if<KeyCombo>(&equivalent)) {
            // Room for the longest text: 2 characters for 0x, 16 hex digits, a plus, up to 11 for
            // a 32-bit int and the terminator make 31.
            char keys[48];
            std::snprintf(keys, sizeof keys, "0x%llx+%d",
                          static_cast<unsigned long long>(combo->flags), combo->evdev);
            text += keys;
        } else {
            // std::get throws if the variant holds neither of the two alternatives handled here,
            // so a new kind of equivalent cannot be logged as something else.
            switch (std::get<WindowCommand>(equivalent)) {
                case WindowCommand::showDesktop:
                    text += "showDesktop";
                    break;
                case WindowCommand::minimize:
                    text += "minimize";
                    break;
                case WindowCommand::fullscreen:
                    text += "fullscreen";
                    break;
            }
        }
        log.push_back(text);
    }
    void switchDesktop(SpaceDirection direction) override {
        desktops.push_back(direction);
        log.emplace_back(direction == SpaceDirection::left ? "desktop left" : "desktop right");
    }
    bool postMedia(MediaKey key, bool down) override {
        // The refusal comes before both records, so a failed post leaves neither a log line nor an
        // entry in mediaEvents.
        if (mediaFails) return false;
        mediaEvents.emplace_back(key, down);
        log.push_back("media " + std::to_string(static_cast<unsigned>(key)) +
                      (down ? " down" : " up"));
        return true;
    }

    bool postClick(std::int64_t button) override {
        if (pointerFails) return false;
        log.push_back("click " + std::to_string(button));
        return true;
    }
    bool postScroll(ScrollDirection direction, std::int64_t notches) override {
        if (pointerFails) return false;
        log.push_back("scroll " + std::string(rawValue(direction)) + " " +
                      std::to_string(notches));
        return true;
    }

    // A plain key leaves the switch by break and shares the return below it. Without a default
    // label a compiler can warn when a role is added.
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
