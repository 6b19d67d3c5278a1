#pragma once

#include <string>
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
    // The button's own behaviour; in an application profile it masks the global rule.
    struct Native {
        bool operator==(const Native&) const = default;
    };
    // Swallow the interaction and do nothing.
    struct Disabled {
        bool operator==(const Disabled&) const = default;
    };

    using Case = std::variant<Preset, Open, Keys, Native, Disabled>;
    Case value = Native{};

    [[nodiscard]] static Action preset(std::string name) { return {Preset{std::move(name)}}; }
    [[nodiscard]] static Action open(Url url) { return {Open{std::move(url)}}; }
    [[nodiscard]] static Action keys(std::vector<Chord> chords) {
        return {Keys{std::move(chords)}};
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

}  // namespace vostrel
