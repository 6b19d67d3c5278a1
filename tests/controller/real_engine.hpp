#pragma once

// For tests of the real controller with the real engine over real pipes: the test program is
// the main program of a test application folder holding a copy of the engine.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/controller/controller.hpp"
#include "app/controller/mouse_link_hosts.hpp"
#include "fake_ports.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/runtime/qt_scheduler.hpp"

namespace vostrel::testing {

// Runs the event loop until `done` holds; these are real events from another process.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// This program's application folder: its executable sits in <folder>/Contents/MacOS.
inline std::filesystem::path ownBundle() {
    return std::filesystem::read_symlink("/proc/self/exe")
        .parent_path()
        .parent_path()
        .parent_path();
}

// Whether a child has ended, reaping it here if the controller has not.
inline bool reaped(pid_t child) {
    const pid_t result = ::waitpid(child, nullptr, WNOHANG);
    return result == child || (result < 0 && errno == ECHILD);
}

// Waits for an engine process to end and reaps it; false if it still runs.
inline bool ended(int pid) {
    return waitUntil([pid] { return reaped(pid); });
}

// Both programs derive their folders from XDG_RUNTIME_DIR and XDG_CONFIG_HOME, so the test
// keeps its own: a new folder in the temporary one, its name starting with `prefix`.
inline std::filesystem::path privateFolders(const std::string& prefix) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const fs::path root(pattern);
    fs::create_directory(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    return root;
}

// The engine's real ports (`Launcher` starts it), the desktop's fakes and the controller of
// this program on them. Made once the folders' variables are set (privateFolders).
template <class Launcher>
struct RealEnginePorts : FakeDesktopPorts {
    // The controller, starting from `stored` saved as the settings after the walkthrough;
    // false when they cannot be saved.
    bool makeController(Config stored = {}) {
        stored.setup = true;
        if (!preferences.set(Store::settingsKey, encode(stored).value()).ok()) return false;
        controller =
            std::make_unique<Controller>(with(scheduler, preferences, links, launcher, processes,
                                              ownBundle().string(), static_cast<int>(::getpid())),
                                         Store::load(preferences).config);
        return true;
    }

    QtScheduler scheduler;
    FilePreferences preferences{FilePreferences::defaultFolder(),
                                FilePreferences::defaultSessionFolder()};
    MouseLinkHosts links{scheduler};
    Launcher launcher;
    PidfdProcessWatch processes;
    std::unique_ptr<Controller> controller;
};

}  // namespace vostrel::testing
