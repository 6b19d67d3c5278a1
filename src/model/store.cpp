/*
 * Turns stored bytes into a current, valid configuration and keeps the old bytes when they are
 * replaced or unusable. Both read and load go through readMigrating, which checks the size,
 * decodes, migrates and validates, in that order. On failure load passes the bytes to setAside and
 * starts with the defaults and a notice. After a migration it encodes the result, backs up the old
 * bytes and only then overwrites the settings entry. The only state involved is the Preferences
 * object the caller hands in.
 */
#include "model/store.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "model/json.hpp"

namespace vostrel {

namespace {

// Interactions that version 1 had and version 2 dropped.
constexpr std::array<std::string_view, 4> removedTriggers{"/Move left", "/Move right", "/Move up",
                                                          "/Move down"};
constexpr std::string_view removedPreset = "Next window";

// Rule keys are a button, "/" and an interaction, so matching the end drops "4/Move left" for
// whatever button it names.
void removeMoves(Config& config) {
    for (auto& [key, profile] : config.profiles) {
        std::erase_if(profile.rules, [](const auto& rule) {
            return std::any_of(
                removedTriggers.begin(), removedTriggers.end(),
                [&](std::string_view suffix) { return rule.first.ends_with(suffix); });
        });
    }
}

void replaceNextWindow(Config& config) {
    const Action replacement = Action::keys({Chord{50, Chord::command, "⌘`"}});
    for (auto& [key, profile] : config.profiles) {
        for (auto& [ruleKey, action] : profile.rules) {
            if (action == Action::preset(std::string(removedPreset))) action = replacement;
        }
    }
}

// Brings an older version up to the current one, each step falling through to the next.
bool migrate(Config& config) {
    // A version 1 file runs cases 1, 2 and 3; negative and newer versions are refused. Raising
    // currentVersion needs a case for the version before it, or files of that version would land
    // in default.
    switch (config.version) {
        case 0:
            config.enabled = false;
            [[fallthrough]];
        case 1:
            removeMoves(config);
            [[fallthrough]];
        case 2:
            replaceNextWindow(config);
            [[fallthrough]];
        case 3:
            // Version 4 added drags, and with them their distance.
            config.distance = Config::defaultDistance;
            config.version = Config::currentVersion;
            [[fallthrough]];
        case Config::currentVersion:
            return true;
        default:
            return false;
    }
}

// Store::read, also telling the version the bytes were written with, so that load need not
// decode them a second time to learn whether they were migrated.
Result<Config> readMigrating(std::string_view bytes, std::int64_t& storedVersion) {
    // Exactly 2,000,000 bytes still pass; one more is refused before decoding.
    if (bytes.size() > Store::maxBytes) return Store::error(Store::Invalid::configuration);
    auto decoded = decodeConfig(bytes);
    if (!decoded.ok()) return decoded.error();
    Config config = std::move(decoded).value();
    // Taken before migrate overwrites the version. On the earlier returns the caller's value stays
    // as it was.
    storedVersion = config.version;
    // Validity is checked after migration, so the rules apply to the current form and not to what
    // an old version held.
    if (!migrate(config) || !config.valid()) return Store::error(Store::Invalid::configuration);
    return config;
}

// 2000001 as "2,000,001".
std::string groupedDigits(std::size_t number) {
    std::string digits = std::to_string(number);
    // Works from the right so that positions still to come do not shift: 2000001 gets commas at 4,
    // then at 1. The index is signed because it may drop below zero, and stopping at 0 keeps "100"
    // free of a leading comma.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// Puts the stored bytes aside under "unreadableBackup", whole, and says so.
std::string setAside(Preferences& preferences, const std::string& stored) {
    const std::string kept = preferences.location(Store::unreadableBackupKey);
    std::string notice;
    if (stored.size() <= Store::maxBytes) {
        // These are the whole entry.
        if (preferences.set(Store::unreadableBackupKey, stored).ok())
            notice = Store::keptNotice(kept);
    } else if (preferences.keep(Store::settingsKey, Store::unreadableBackupKey).ok()) {
        notice = Store::keptNotice(kept);
    } else if (preferences.set(Store::unreadableBackupKey, stored).ok()) {
        // Last resort for an oversized entry: only the part that was read is stored, so the notice
        // gives its length.
        notice = Store::cutNotice(kept, stored.size());
    }
    // Still empty only if no attempt succeeded; the entry then remains under the settings key,
    // which this function does not write.
    if (notice.empty()) notice = Store::notKeptNotice(preferences.location(Store::settingsKey));
    (void)preferences.flush();
    return notice;
}

}  // namespace

std::string Store::keptNotice(std::string_view where) {
    return "The stored settings could not be used, so Vostrel starts fresh; they are kept in " +
           std::string(where) + ".";
}

std::string Store::cutNotice(std::string_view where, std::size_t bytes) {
    return "The stored settings could not be used, so Vostrel starts fresh; their first " +
           groupedDigits(bytes) + " bytes are kept in " + std::string(where) + ".";
}

std::string Store::notKeptNotice(std::string_view where) {
    return "The stored settings in " + std::string(where) +
           " could not be used or kept aside, so Vostrel starts fresh.";
}

Error Store::error(Invalid invalid) {
    switch (invalid) {
        case Invalid::configuration:
            return {std::string(invalidDescription), ""};
    }
    return {std::string(invalidDescription), ""};
}

bool Store::isInvalid(const Error& error) {
    // Compares the location too, so a decoding error that names a place in the input never
    // matches.
    return error == Store::error(Invalid::configuration);
}

Result<Config> Store::read(std::string_view bytes) {
    std::int64_t storedVersion = 0;
    return readMigrating(bytes, storedVersion);
}

Result<std::optional<std::string>> Store::stored(const Preferences& preferences) {
    // The extra byte exposes an oversized entry; cut at maxBytes itself, it would pass the size
    // check as if whole.
    return preferences.data(settingsKey, maxBytes + 1);
}

Store::Loaded Store::load(Preferences& preferences) {
    auto found = Store::stored(preferences);
    // There are no bytes to set aside here, so the read error itself becomes the notice.
    if (!found.ok()) return {Config{}, found.error().description};
    if (!found.value()) return {};
    const std::string& stored = *found.value();

    std::int64_t storedVersion = 0;
    auto read = readMigrating(stored, storedVersion);
    if (!read.ok()) return {Config{}, setAside(preferences, stored)};
    Config config = std::move(read).value();

    // An entry already at the current version is used without writing anything.
    if (storedVersion == config.version) return {std::move(config), {}};

    // Encoded before any write, so a failure here leaves the settings entry as it was.
    auto encoded = encode(config, JsonLayout::compact);
    if (!encoded.ok()) return {Config{}, setAside(preferences, stored)};
    // The stored bytes are only rewritten once their backup is safe.
    if (preferences.set(preMigrationBackupKey, stored).ok()) {
        (void)preferences.set(settingsKey, encoded.value());
    }
    (void)preferences.flush();
    // The migrated configuration is used even if the backup failed; the old entry then stays and
    // is migrated again at the next load.
    return {std::move(config), {}};
}

}  // namespace vostrel
