#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preferences.hpp"

namespace vostrel::testing {

// Preferences in memory that record every write and refresh and can be told to refuse writes.
class FakePreferences final : public Preferences {
public:
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> writes;  // keys, in order
    std::optional<std::string> refusedKey;
    int flushes = 0;
    int refreshes = 0;

    std::optional<std::string> data(std::string_view key) const override {
        auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    Result<void> set(std::string_view key, std::string_view bytes) override {
        writes.emplace_back(key);
        if (refusedKey == key) return Error{"Disk full.", std::string(key)};
        values[std::string(key)] = std::string(bytes);
        return {};
    }
    Result<void> remove(std::string_view key) override {
        writes.emplace_back(key);
        if (auto found = values.find(key); found != values.end()) values.erase(found);
        return {};
    }
    Result<void> flush() override {
        ++flushes;
        return {};
    }
    void refresh() override { ++refreshes; }
};

}  // namespace vostrel::testing
