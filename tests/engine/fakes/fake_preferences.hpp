#pragma once

#include <map>
#include <string>

#include "platform/preferences.hpp"

namespace vostrel::testing {

// The engine only reads; writes are there for the test to lay out what the main program stored.
class FakePreferences final : public Preferences {
public:
    std::map<std::string, std::string, std::less<>> entries;
    int refreshes = 0;

    std::optional<std::string> data(std::string_view key) const override {
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    Result<void> set(std::string_view key, std::string_view bytes) override {
        entries[std::string(key)] = std::string(bytes);
        return {};
    }
    Result<void> remove(std::string_view key) override {
        entries.erase(std::string(key));
        return {};
    }
    Result<void> flush() override { return {}; }
    void refresh() override { ++refreshes; }
};

}  // namespace vostrel::testing
