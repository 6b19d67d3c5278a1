/*
 * Checks how a process is looked up by its id and how the application folder around its executable
 * is found. The path rule is tested alone on literal strings, then through real children in three
 * states: reaped, ended but not reaped, and running from an application folder reached by a link.
 */
#include "platform/proc/proc_process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fstream>

#include "temporary_folder.hpp"

namespace vostrel {
namespace {

namespace fs = std::filesystem;

TEST(ProcProcess, BundleOfAnExecutable) {
    // In the nested case the innermost application folder wins, not the outer one.
    // "/Contents/MacOS/Vostrel" has the right ending but no folder in front of it to name.
    const std::pair<const char*, std::optional<fs::path>> cases[] = {
        {"/opt/Vostrel.app/Contents/MacOS/Vostrel", fs::path("/opt/Vostrel.app")},
        {"/a/Vostrel.app/Contents/Helpers/Vostrel Mouse.app/Contents/MacOS/Vostrel Mouse",
         fs::path("/a/Vostrel.app/Contents/Helpers/Vostrel Mouse.app")},
        {"/usr/bin/vostrel", std::nullopt},
        {"/Contents/MacOS/Vostrel", std::nullopt},
        {"/x/Contents/Other/Vostrel", std::nullopt},
        {"/x/Stuff/MacOS/Vostrel", std::nullopt},
    };
    for (const auto& [executable, bundle] : cases)
        EXPECT_EQ(bundleOf(executable), bundle) << executable;
}

TEST(ProcProcess, OwnProcessHasNoBundleOutsideAnApplicationFolder) {
    ProcProcess process;
    auto self = process.application(static_cast<std::int32_t>(getpid()));
    ASSERT_TRUE(self);
    EXPECT_FALSE(self->terminated);
    EXPECT_EQ(self->bundle, std::nullopt);
    // Having no bundle is an empty path here, but an empty optional in the result of
    // application().
    EXPECT_EQ(process.bundle(), fs::path{});
}

TEST(ProcProcess, NoApplicationForAProcessThatIsGone) {
    ProcProcess process;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    int status = 0;
    // The child must be reaped before the lookup, or its id would still name an ended process, as
    // in the next test.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(process.application(child), std::nullopt);
    EXPECT_EQ(process.application(0), std::nullopt);
    EXPECT_EQ(process.application(-5), std::nullopt);
}

TEST(ProcProcess, EndedButUnreapedProcessIsTerminated) {
    ProcProcess process;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    siginfo_t info{};
    // WNOWAIT waits for the end but leaves the child unreaped, so its entry still exists when it
    // is looked up.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    auto ended = process.application(child);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->terminated);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST(ProcProcess, ApplicationFolderOfAnotherProcessWithLinksResolved) {
    const testing::TemporaryFolder folder;
    const auto app = folder.path() / "Host.app";
    const auto macos = app / "Contents" / "MacOS";
    fs::create_directories(macos);
    fs::copy_file("/bin/sleep", macos / "Host", fs::copy_options::overwrite_existing);
    const auto link = folder.path() / "host-link";
    fs::create_symlink(macos / "Host", link);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // Closing on exec tells the parent when the child has stopped being a copy of the test
        // program and runs the copied one. A lookup before that could see the wrong executable.
        fcntl(ready[1], F_SETFD, FD_CLOEXEC);
        execl(link.c_str(), "Host", "30", nullptr);
        _exit(127);
    }
    // The parent's own write end has to go, or the read below would never see the end of the pipe.
    close(ready[1]);
    char byte;
    // The pipe closes at exec.
    ASSERT_EQ(read(ready[0], &byte, 1), 0);
    close(ready[0]);

    ProcProcess process;
    auto host = process.application(child);
    // Comes before the assertions, since a failed ASSERT returns at once and would leave the child
    // sleeping.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->bundle, fs::canonical(app));
    EXPECT_EQ(process.resolve(link), fs::canonical(macos / "Host"));
    // A path that cannot be resolved comes back unchanged.
    EXPECT_EQ(process.resolve("/nonexistent/x"), fs::path("/nonexistent/x"));
}

}  // namespace
}  // namespace vostrel
