#pragma once

#include <filesystem>
#include <fstream>

#include "model/config.hpp"
#include "model/json.hpp"

namespace vostrel::testing {

// Writes `config` where the program started with XDG_CONFIG_HOME=`configHome` reads it; false
// when it cannot be encoded.
inline bool storeConfig(const std::filesystem::path& configHome, const Config& config) {
    const auto bytes = encode(config, JsonLayout::compact);
    if (!bytes) return false;
    const auto folder = configHome / "local.vostrel.Vostrel";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "settings", std::ios::binary) << bytes.value();
    return true;
}

}  // namespace vostrel::testing
