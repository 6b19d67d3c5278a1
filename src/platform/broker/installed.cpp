/*
 * Finds the broker next to an engine bundle and returns its path only if the group "input" exists
 * and the file's status passes installedAsBroker.
 */
#include "platform/broker/installed.hpp"

#include <grp.h>

#include <filesystem>

namespace vostrel::broker {

std::string brokerBeside(const std::string& engineBundle) {
    std::filesystem::path bundle(engineBundle);
    // Without this, "/a/B.app/" would give "/a/B.app/vostrel-input" instead of "/a/vostrel-input".
    if (bundle.filename().empty()) bundle = bundle.parent_path();
    return (bundle.parent_path() / "vostrel-input").string();
}

std::optional<std::string> installedBroker(const std::string& engineBundle) {
    const group* input = ::getgrnam("input");
    const std::string path = brokerBeside(engineBundle);
    struct stat status {};
    if (!input || ::stat(path.c_str(), &status) != 0 || !installedAsBroker(status, input->gr_gid))
        return std::nullopt;
    return path;
}

}  // namespace vostrel::broker
