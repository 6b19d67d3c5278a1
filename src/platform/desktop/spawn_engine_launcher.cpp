/*
 * Starts the engine, or the broker when findBroker_ names one, as a child process in its own
 * session. The completion is called once on either path, with the process number or with an error
 * text. The child is not waited for here, so its later exit is not reported through the
 * completion.
 */
#include "platform/desktop/spawn_engine_launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <filesystem>

extern char** environ;

namespace vostrel {

namespace {

std::string executableOf(const std::string& bundle) {
    const std::filesystem::path folder(bundle);
    std::string name = folder.filename().string();
    // A trailing slash leaves the filename empty, so "/opt/Vostrel Mouse.app/" takes its name from
    // the parent path and ends in "Contents/MacOS/Vostrel Mouse".
    if (name.empty()) name = folder.parent_path().filename().string();
    if (name.size() > 4 && name.ends_with(".app")) name.resize(name.size() - 4);
    return (folder / "Contents" / "MacOS" / name).string();
}

// Attributes and file actions released on every path out.
struct SpawnSetup {
    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

void SpawnEngineLauncher::launch(const std::string& bundle,
                                 const std::vector<std::string>& arguments, Completion completion) {
    const std::string executable = findBroker_(bundle).value_or(executableOf(bundle));

    SpawnSetup setup;
    // Signals this program catches or ignores start at their defaults in the engine.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    // A blocked signal stays blocked across exec, so the child gets an empty mask whatever the
    // calling thread blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    // The two signal sets take effect only with their flags given here.
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    // Runs after the open on 0, and leaves 1 and 2 as inherited.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    // The pointers borrow from executable and arguments, which must outlive the spawn call; the
    // null entry ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // The error is the return value, not errno, and the path is used as given, without a search of
    // PATH.
    const int error = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes,
                                  argv.data(), environ);
    if (error != 0) {
        completion({std::nullopt, "Vostrel Mouse could not be started: " +
                                      std::string(std::strerror(error)) + "."});
        return;
    }
    completion({static_cast<int>(pid), std::nullopt});
}

}  // namespace vostrel
