#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/config.hpp"
#include "model/result.hpp"
#include "platform/preferences.hpp"

namespace vostrel {

// Turns stored or imported bytes into a configuration that is safe to use, and loads the main
// program's configuration at start. Holds no state.
struct Store {
    // The single refusal of the store, as opposed to a JSON decoding failure.
    enum class Invalid { configuration };

    static constexpr std::string_view invalidDescription =
        "Invalid or unsupported Vostrel configuration.";
    // Larger data is refused without being looked at.
    static constexpr std::size_t maxBytes = 2'000'000;

    // Preferences keys.
    static constexpr std::string_view settingsKey = "settings";
    static constexpr std::string_view preMigrationBackupKey = "preMigrationBackup";
    static constexpr std::string_view unreadableBackupKey = "unreadableBackup";

    // The error value of Invalid::configuration.
    [[nodiscard]] static Error error(Invalid invalid);
    // Whether an error from read is the store's refusal rather than a decoding failure.
    [[nodiscard]] static bool isInvalid(const Error& error);

    // Decodes, migrates versions 0 to 3 and checks every validity rule. Pure.
    [[nodiscard]] static Result<Config> read(std::string_view bytes);

    // The bytes of "settings", read no further than the size rule needs to refuse them.
    [[nodiscard]] static Result<std::optional<std::string>> stored(const Preferences& preferences);

    // What the main program starts with.
    struct Loaded {
        Config config;
        // Why the stored entry was not used although there is one, for the user; empty when
        // there is nothing to say.
        std::string notice;
    };

    // What the user is told when the stored entry could not be used: kept whole at `where`,
    // only its first `bytes` kept there, or not kept aside at all (it stays at `where`).
    [[nodiscard]] static std::string keptNotice(std::string_view where);
    [[nodiscard]] static std::string cutNotice(std::string_view where, std::size_t bytes);
    [[nodiscard]] static std::string notKeptNotice(std::string_view where);

    // The configuration to start with; never fails. Backs up unusable bytes under
    // "unreadableBackup" (whole, however large) and migrated ones under "preMigrationBackup"
    // (rewriting "settings"); an unusable entry gives the defaults and a notice saying where it
    // was kept. An entry that cannot be read at all gives the defaults and a notice, and
    // nothing is written.
    [[nodiscard]] static Loaded load(Preferences& preferences);
};

}  // namespace vostrel
