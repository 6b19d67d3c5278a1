#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "model/chord.hpp"
#include "model/url.hpp"

namespace vostrel {

// What one interaction of one button does.
struct Action {
    // A named system shortcut, a key of the preset catalogue.
    struct Preset {
        std::string name;
        bool operator==(const Preset&) const = default;
    };
    // A web address or a local file URL with an absolute path.
    struct Open {
        Url url;
        bool operator==(const Open&) const = default;
    };
    // 1 to 16 chords, sent one after the other.
    struct Keys {
        std::vector<Chord> chords;
        bool operator==(const Keys&) const = default;
    };
    // A click of a mouse button, in the system's numbering (0 primary, 1 secondary, 2 middle).
    struct Click {
        std::int64_t button = 2;
        bool operator==(const Click&) const = default;
    };
    // Turns of the wheel, vertical or horizontal.
    struct Scroll {
        enum class Direction { up, down, left, right };
        Direction direction = Direction::down;
        std::int64_t notches = 1;
        bool operator==(const Scroll&) const = default;
    };
    // The button's own behaviour; in an application profile it masks the global rule.
    struct Native {
        bool operator==(const Native&) const = default;
    };
    // Swallow the interaction and do nothing.
    struct Disabled {
        bool operator==(const Disabled&) const = default;
    };

    using Case = std::variant<Preset, Open, Keys, Native, Disabled, Click, Scroll>;
    Case value = Native{};

    [[nodiscard]] static Action preset(std::string name) { return {Preset{std::move(name)}}; }
    [[nodiscard]] static Action open(Url url) { return {Open{std::move(url)}}; }
    [[nodiscard]] static Action keys(std::vector<Chord> chords) {
        return {Keys{std::move(chords)}};
    }
    [[nodiscard]] static Action click(std::int64_t button) { return {Click{button}}; }
    [[nodiscard]] static Action scroll(Scroll::Direction direction, std::int64_t notches) {
        return {Scroll{direction, notches}};
    }
    [[nodiscard]] static Action native() { return {Native{}}; }
    [[nodiscard]] static Action disabled() { return {Disabled{}}; }

    template <class C>
    [[nodiscard]] bool is() const {
        return std::holds_alternative<C>(value);
    }
    // The payload of case C, or null when the action is another case.
    template <class C>
    [[nodiscard]] const C* as() const {
        return std::get_if<C>(&value);
    }

    // The user-visible summaries; defined with the display names.
    [[nodiscard]] std::string title() const;
    [[nodiscard]] std::string mappingTitle() const;

    bool operator==(const Action&) const = default;
};

// Stored text of a scroll direction: "up", "down", "left", "right".
[[nodiscard]] constexpr std::string_view rawValue(Action::Scroll::Direction direction) {
    switch (direction) {
        case Action::Scroll::Direction::up:
            return "up";
        case Action::Scroll::Direction::down:
            return "down";
        case Action::Scroll::Direction::left:
            return "left";
        case Action::Scroll::Direction::right:
            return "right";
    }
    return {};
}

inline constexpr std::array<Action::Scroll::Direction, 4> allScrollDirections{
    Action::Scroll::Direction::up, Action::Scroll::Direction::down,
    Action::Scroll::Direction::left, Action::Scroll::Direction::right};

// Exactly one of the four texts, or nothing.
[[nodiscard]] constexpr std::optional<Action::Scroll::Direction> scrollDirectionFrom(
    std::string_view text) {
    for (const auto direction : allScrollDirections)
        if (rawValue(direction) == text) return direction;
    return std::nullopt;
}

}  // namespace vostrel
