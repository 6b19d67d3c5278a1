#include "model/config.hpp"

#include <algorithm>
#include <charconv>

#include "model/presets.hpp"
#include "model/text.hpp"
#include "model/url.hpp"

namespace vostrel {

namespace {

constexpr std::int64_t minSide = 3;
constexpr std::int64_t maxSide = 255;
constexpr std::int64_t minButton = 1;
constexpr std::int64_t maxButton = 255;

bool within(double value, double low, double high) {
    // Written so that not-a-number fails.
    return value >= low && value <= high;
}

bool profileNameValid(std::string_view name) {
    if (name.empty()) return false;
    // A character takes at least one byte, so short names need no counting.
    if (name.size() <= Config::maxProfileNameLength) return true;
    // A longer byte count may still pass: 150 letters of two bytes each are 300 bytes but count as
    // 150.
    return graphemeCount(name) <= Config::maxProfileNameLength;
}

bool sidesValid(const std::vector<std::int64_t>& sides) {
    // The size is tested first, since both elements are indexed right after it.
    if (sides.size() != 2 || sides[0] == sides[1]) return false;
    return std::all_of(sides.begin(), sides.end(),
                       [](std::int64_t side) { return side >= minSide && side <= maxSide; });
}

// Only the canonical spelling: "03/Single click", "+3/..." and "3/single click" are refused.
bool ruleKeyValid(std::string_view key) {
    const auto slash = key.find('/');
    if (slash == std::string_view::npos || key.find('/', slash + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view number = key.substr(0, slash);
    std::int64_t button = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), button);
    // The end check refuses trailing characters as in "3x", where from_chars stops after the 3
    // without an error; an empty or overflowing number sets the error.
    if (error != std::errc{} || end != number.data() + number.size()) return false;
    if (button < minButton || button > maxButton) return false;
    const auto trigger = triggerFrom(key.substr(slash + 1));
    // Building the key again from its parsed parts refuses spellings the parsing lets through:
    // "03" reads as 3, and the rebuilt key then differs from the given one.
    return trigger && ruleKey(button, *trigger) == key;
}

// The button of a rule key already known to be valid.
std::int64_t keyButton(std::string_view key) {
    std::int64_t button = 0;
    std::from_chars(key.data(), key.data() + key.find('/'), button);
    return button;
}

bool openValid(const Url& url) {
    if (web(url)) return true;
    const std::string path = url.path();
    // A file URL that names a host is refused even when its path is absolute.
    return url.isFile() && url.host().empty() && !path.empty() && path.front() == '/';
}

bool actionValid(const Action& action) {
    if (const auto* preset = action.as<Action::Preset>()) return isPreset(preset->name);
    if (const auto* open = action.as<Action::Open>()) return openValid(open->url);
    if (const auto* keys = action.as<Action::Keys>()) {
        const auto& chords = keys->chords;
        return !chords.empty() && chords.size() <= Config::maxChords &&
               std::all_of(chords.begin(), chords.end(), [](const Chord& c) { return c.valid(); });
    }
    if (const auto* click = action.as<Action::Click>())
        return click->button >= 0 && click->button <= Config::maxClickButton;
    if (const auto* scroll = action.as<Action::Scroll>())
        return scroll->notches >= 1 && scroll->notches <= Config::maxNotches;
    return true;  // native and disabled
}

// A button that clicks itself would press itself again at once, without end.
bool clicksItself(const std::string& key, const Action& action) {
    const auto* click = action.as<Action::Click>();
    return click != nullptr && click->button == keyButton(key);
}

bool profileValid(const std::string& key, const Profile& profile) {
    if (key.empty() || !profileNameValid(profile.name)) return false;
    return std::all_of(profile.rules.begin(), profile.rules.end(), [](const auto& rule) {
        return ruleKeyValid(rule.first) && actionValid(rule.second) &&
               !clicksItself(rule.first, rule.second);
    });
}

}  // namespace

bool Config::valid() const {
    if (profiles.empty() || profiles.size() > maxProfiles) return false;
    if (!profiles.contains(std::string(globalProfileKey))) return false;
    if (!sidesValid(sides)) return false;
    if (!within(duration, minDuration, maxDuration) || !within(interval, minInterval, maxInterval))
        return false;
    if (distance < minDistance || distance > maxDistance) return false;
    return std::all_of(profiles.begin(), profiles.end(),
                       [](const auto& entry) { return profileValid(entry.first, entry.second); });
}

}  // namespace vostrel
