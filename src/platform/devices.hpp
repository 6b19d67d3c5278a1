#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vostrel {

// Watches which mice are connected and describes them in one line.
class Devices {
public:
    using Changed = std::function<void(const std::string& line)>;

    virtual ~Devices() = default;

    // Set once, before start().
    virtual void setChanged(Changed changed) = 0;
    // Starts watching and reports the first line at once.
    virtual void start() = 0;
    // Re-reads the connected mice and reports the line.
    virtual void read() = 0;
    virtual void stop() = 0;
};

// The line for the product names of the connected mice (absent for a mouse without a name).
inline std::string deviceLine(const std::vector<std::optional<std::string>>& products) {
    if (products.empty()) return "No HID mouse detected";
    std::vector<std::string> names;
    for (const auto& product : products)
        if (product) names.push_back(*product);
    if (names.empty()) return "Mouse connected";
    std::sort(names.begin(), names.end());
    if (names.size() == 1) return names.front();
    return names.front() + " + " + std::to_string(names.size() - 1);
}

}  // namespace vostrel
