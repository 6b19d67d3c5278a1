#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace vostrel::broker {

// The broker as the package and a root install leave it: a file of root's, in the group
// "input", mode 2755. Anything else (a build tree, an install without root) is no broker.
[[nodiscard]] constexpr bool installedAsBroker(const struct stat& status, gid_t input) {
    return S_ISREG(status.st_mode) && status.st_uid == 0 && status.st_gid == input &&
           (status.st_mode & 07777) == 02755;
}

// Where the broker lies for the engine bundle "…/Helpers/Vostrel Mouse.app": beside it.
[[nodiscard]] std::string brokerBeside(const std::string& engineBundle);

// That path, when the broker there is installed as it must be.
[[nodiscard]] std::optional<std::string> installedBroker(const std::string& engineBundle);

}  // namespace vostrel::broker
