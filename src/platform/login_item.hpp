#pragma once

#include <optional>
#include <string>

namespace vostrel {

// Starting the main program at login.
class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;

    [[nodiscard]] virtual Status status() const = 0;
    // Each gives the failure's one-sentence description, or nothing on success.
    [[nodiscard]] virtual std::optional<std::string> enable() = 0;
    [[nodiscard]] virtual std::optional<std::string> disable() = 0;
    // Where the user approves login items; may do nothing where there is no such place.
    virtual void openSettings() = 0;
};

}  // namespace vostrel
