/*
 * Looks processes up through entries under proc_ and ties this process's end to its parent and to
 * the Qt event loop. Lookups of another process and of this one both read an exe link and hand its
 * target to bundleOf. A failed lookup gives an empty optional, an empty path or the unchanged
 * input.
 */
#include "platform/proc/proc_process.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

#include "platform/runtime/temporary_directory.hpp"

namespace vostrel {

// Works on the path's text alone: "/a/X.app/Contents/MacOS/X" gives "/a/X.app", while
// "/Contents/MacOS/X" gives nothing, since only the root would remain.
std::optional<std::filesystem::path> bundleOf(const std::filesystem::path& executable) {
    const auto macos = executable.parent_path();
    const auto contents = macos.parent_path();
    if (executable.filename().empty() || macos.filename() != "MacOS" ||
        contents.filename() != "Contents")
        return std::nullopt;
    const auto bundle = contents.parent_path();
    if (bundle.empty() || bundle == bundle.root_path()) return std::nullopt;
    return bundle;
}

std::optional<RunningApplication> ProcProcess::application(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    const auto folder = proc_ / std::to_string(pid);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;

    RunningApplication application;
    // A process that ended but was not yet reaped is a zombie: "<pid> (<name>) Z ...".
    std::ifstream stat(folder / "stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;  // gone meanwhile
    // The name may itself contain ')', so the last one counts: in "7 (a) b) Z 1" the state letter
    // is two places after it.
    if (auto close = line.rfind(')'); close != std::string::npos && close + 2 < line.size())
        application.terminated = line[close + 2] == 'Z' || line[close + 2] == 'X';

    // An unreadable link, as for a zombie, leaves the bundle empty but still reports the process.
    auto executable = std::filesystem::read_symlink(folder / "exe", error);
    if (!error) application.bundle = bundleOf(executable);
    return application;
}

std::filesystem::path ProcProcess::bundle() const {
    std::error_code error;
    auto executable = std::filesystem::read_symlink(proc_ / "self" / "exe", error);
    if (error) return {};
    return bundleOf(executable).value_or(std::filesystem::path{});
}

std::filesystem::path ProcProcess::resolve(const std::filesystem::path& location) const {
    std::error_code error;
    auto resolved = std::filesystem::canonical(location, error);
    return error ? location : resolved;
}

std::optional<std::filesystem::path> ProcProcess::temporaryDirectory() const {
    auto folder = vostrel::temporaryDirectory();
    if (!folder) return std::nullopt;
    return folder.value();
}

// When the last check fails, the kill request already made stays in force.
bool ProcProcess::endWithParent(std::int32_t parent) {
    if (::getppid() != parent) return false;
    // SIGKILL, since a stopped or busy engine must go too; the server then drops its grabs.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    // A parent that ended before the request was made has handed this process on already.
    return ::getppid() == parent;
}

void ProcProcess::terminate() {
    if (terminating_) return;
    terminating_ = true;
    // Queued, so the exit waits for the event loop to run; a direct exit before the loop starts
    // would have no effect.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace vostrel
