/*
 * Stands in for stored preferences with a map from key to bytes. Tests fill the public fields to
 * choose the contents and the failures, then read the write log and the counters. Reads do not
 * change any of it.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preferences.hpp"

namespace vostrel::testing {

// Preferences in memory that record every write and refresh and can be told to refuse writes.
class FakePreferences final : public Preferences {
public:
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> writes;  // keys, in order
    // Applies to set only; keep and remove do not look at it.
    std::optional<std::string> refusedKey;
    bool keepRefused = false;
    int flushes = 0;
    int refreshes = 0;

    // Reading these keys fails, and set refuses to overwrite them.
    std::set<std::string, std::less<>> unreadable;

    Result<std::optional<std::string>> data(std::string_view key,
                                            std::size_t limit) const override {
        if (unreadable.contains(key))
            return Error{"Cannot read " + std::string(key) + ": Permission denied.",
                         std::string(key)};
        auto found = values.find(key);
        // A missing key is a success without a value, unlike an unreadable one, which is an error.
        if (found == values.end()) return std::optional<std::string>();
        // Longer values are cut without an error: "abcdef" with a limit of 4 gives "abcd".
        return std::optional<std::string>(found->second.substr(0, limit));
    }
    Result<void> set(std::string_view key, std::string_view bytes) override {
        // Logged before the checks, so refused attempts count as well.
        writes.emplace_back(key);
        if (refusedKey == key) return Error{"Disk full.", std::string(key)};
        if (unreadable.contains(key)) return Error{"Left as it is.", std::string(key)};
        values[std::string(key)] = std::string(bytes);
        return {};
    }
    // Whole, however large; refused when `keepRefused` (a folder without hard links).
    Result<void> keep(std::string_view from, std::string_view to) override {
        // The log gets the destination key, even when the copy then fails.
        writes.emplace_back(to);
        auto found = values.find(from);
        if (keepRefused || found == values.end()) return Error{"Cannot keep.", std::string(to)};
        // Adding to a std::map leaves its iterators valid, so `found` can still be read while the
        // new key is inserted.
        values[std::string(to)] = found->second;
        return {};
    }
    std::string location(std::string_view key) const override {
        return "/prefs/" + std::string(key);
    }
    Result<void> remove(std::string_view key) override {
        writes.emplace_back(key);
        // Removing a missing key succeeds too, and is logged all the same.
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
