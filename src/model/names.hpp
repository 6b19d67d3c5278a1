#pragma once

#include <cstdint>
#include <string>

#include "model/action.hpp"
#include "model/chord.hpp"

namespace vostrel {

// The user-visible name of a button number: "Primary click", "Secondary click", "Middle click",
// otherwise "Button " and the number counted from one (button 3 is "Button 4").
[[nodiscard]] std::string label(std::int64_t button);

// Action::title, Action::mappingTitle and Chord::displayName are defined with these; the free
// forms read better where an action or chord is passed along.
[[nodiscard]] inline std::string title(const Action& action) {
    return action.title();
}
[[nodiscard]] inline std::string mappingTitle(const Action& action) {
    return action.mappingTitle();
}
[[nodiscard]] inline std::string displayName(const Chord& chord) {
    return chord.displayName();
}

}  // namespace vostrel
