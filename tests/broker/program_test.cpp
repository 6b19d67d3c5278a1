// The real vostrel-input, installed root:input 2755 in a test folder and started by another
// user, with a stand-in engine beside it that tells what it got.
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef VOSTREL_TEST_BROKER
#error "VOSTREL_TEST_BROKER names the test copy of vostrel-input"
#endif
#ifndef VOSTREL_TEST_MARKER_LIBRARY
#error "VOSTREL_TEST_MARKER_LIBRARY names the marker library"
#endif

namespace {

// Serves as the group id too, in spawn and in the check of the group after the drop.
constexpr uid_t nobody = 65534;
constexpr const char* uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// What one run left behind: its exit status, or -1 when it did not exit by itself, and its output
// split into lines.
struct Started {
    int status = -1;
    std::vector<std::string> lines;
    // Compares whole lines, so "dropped=1" does not match "dropped=10".
    [[nodiscard]] bool has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The rest of each line that begins with the prefix, in output order, so that a comparison
    // also catches extra, missing or reordered lines.
    [[nodiscard]] std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.starts_with(prefix)) found.push_back(line.substr(prefix.size()));
        return found;
    }
};

class BrokerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs.
        if (::geteuid() != 0) GTEST_SKIP() << "installing the broker root:input 2755 needs root";
        const group* input = ::getgrnam("input");
        if (!input) GTEST_SKIP() << "no group input";
        inputGroup = input->gr_gid;
        // Staged where user nobody can reach it: the build may lie below a folder only root
        // may enter (a clone in a "mktemp -d" folder), and /tmp is writable by all, which the
        // broker refuses to trust.
        namespace fs = std::filesystem;
        stage = fs::path("/run") / ("vostrel-broker-test-" + std::to_string(::getpid()));
        // A run that was cut short may have left a folder under the same process id.
        fs::remove_all(stage);
        const fs::path built = fs::path(VOSTREL_TEST_BROKER).parent_path();
        const fs::path helpers = stage / "Contents" / "Helpers";
        fs::create_directories(helpers);
        fs::copy(built, helpers, fs::copy_options::recursive);
        fs::copy_file(VOSTREL_TEST_MARKER_LIBRARY, stage / "marker.so");
        // Walks from Helpers up to the stage folder and stops before /run, which is not this
        // test's to change. Setting the modes outright makes them independent of the umask, so
        // user nobody can get in and only root can write.
        for (fs::path folder = helpers; folder != "/run"; folder = folder.parent_path())
            fs::permissions(folder, fs::perms(0755));
        broker() = (helpers / "vostrel-input").string();
        markerLibrary = (stage / "marker.so").string();
        // The owner must be set before the mode: on Linux chown clears the set-group-ID bit of an
        // executable, and the broker would then start without the group.
        ASSERT_EQ(::chown(broker().c_str(), 0, inputGroup), 0);
        ASSERT_EQ(::chmod(broker().c_str(), 02755), 0);
        marker = std::filesystem::temp_directory_path() /
                 ("vostrel-broker-marker-" + std::to_string(::getpid()));
        // A marker left from before would look like a library that was loaded.
        std::filesystem::remove(marker);
    }
    void TearDown() override {
        std::filesystem::remove(marker);
        // stage is still empty when SetUp skipped before choosing it.
        if (!stage.empty()) std::filesystem::remove_all(stage);
    }

    // The staged broker's path; the forked child reads it before it executes anything.
    static std::string& broker() {
        // One path for the whole process, since spawn is static and has no fixture to ask; SetUp
        // sets it anew for each test.
        static std::string path;
        return path;
    }

    // Forks the broker as user nobody, its standard output into the pipe `out`;
    // `closeInput` starts it with descriptor 0 closed.
    static pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
                       const int out[2], bool closeInput = false) {
        // The parent leaves here with the child's id; everything below runs in the child and ends
        // in execve or _exit, so it never returns into the test framework.
        const pid_t child = ::fork();
        if (child != 0) return child;
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        // Closed only after the pipe is in place on descriptor 1.
        if (closeInput) ::close(0);
        // The user id goes last, because without root the process could no longer change its
        // groups. A failure here ends with 120 and a failed execve with 121, which keeps both
        // apart from the broker's 126 and the engine's 7.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(120);
        // The pointers lead into the strings of the parameters, which must stay unchanged until
        // execve.
        std::vector<char*> argv{broker().data()};
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // Only the variables a test lists are passed on, nothing of the test's own environment.
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        ::execve(broker().c_str(), argv.data(), envp.data());
        ::_exit(121);
    }

    // The broker as user nobody, all it writes read until it ends.
    Started start(std::vector<std::string> arguments, std::vector<std::string> environment,
                  bool closeInput = false) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        const pid_t child = spawn(std::move(arguments), std::move(environment), out, closeInput);
        ::close(out[1]);
        std::string text;
        char buffer[4096];
        // Reading ends when the last writing end is closed, so the parent closes its own copy
        // first; otherwise this loop would wait for itself. Waiting for the child before reading
        // could hang as well, once the output filled the pipe.
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        ::close(out[0]);
        Started result;
        int status = 0;
        ::waitpid(child, &status, 0);
        // A broker killed by a signal gives -1, which no test expects.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
        return result;
    }

    gid_t inputGroup = 0;
    std::filesystem::path marker;
    std::filesystem::path stage;
    std::string markerLibrary;
};

TEST_F(BrokerProgramTest, TheEngineStartsWithTheGroupDropsItAndIsNeverDumpable) {
    // The first argument is an input choice placed before the three that the other tests pass, and
    // it must reach the engine too.
    const Started run = start({"--input=evdev", "--vostrel", "1234", uuid}, {"HOME=/nonexistent"});
    EXPECT_EQ(run.status, 7);  // the engine's own, passed on when it ends
    // The engine starts with the input group through the file's set-group-ID bit, as spawn gave up
    // every other group; after the drop only nobody's group may be reported.
    EXPECT_TRUE(run.has("group-before=" + std::to_string(inputGroup)));
    EXPECT_TRUE(run.has("dropped=1"));
    EXPECT_TRUE(run.has("group-after=" + std::to_string(nobody)));
    EXPECT_TRUE(run.has("dumpable=0"));
    // The broker puts the link's descriptor number first and leaves the caller's arguments in
    // their order.
    EXPECT_EQ(run.starting("argument="),
              (std::vector<std::string>{"--broker=3", "--input=evdev", "--vostrel", "1234", uuid}));
    // The three standard descriptors and the link, nothing else.
    EXPECT_EQ(run.starting("descriptor="), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_TRUE(run.has("linked=1"));
    EXPECT_TRUE(run.has("access-answered=1"));
    EXPECT_TRUE(run.has("modifiers-answered=1"));
    EXPECT_TRUE(run.has("after-path=closed"));
}

TEST_F(BrokerProgramTest, NothingThatLoadsCodeReachesEitherProcess) {
    const std::string library = markerLibrary;
    // The first six variables could bring foreign code or search paths into a process; the seventh
    // tells the marker library where to leave its trace.
    const Started run = start(
        {"--vostrel", "1234", uuid},
        {"LD_PRELOAD=" + library, "LD_AUDIT=" + library, "LD_LIBRARY_PATH=/tmp",
         "QT_PLUGIN_PATH=/tmp", "GIO_EXTRA_MODULES=/tmp", "GTK_MODULES=marker",
         "VOSTREL_TEST_MARKER=" + marker.string(), "DISPLAY=:5", "XDG_RUNTIME_DIR=/run/user/5",
         "LC_ALL=C.UTF-8", "VOSTREL_INPUT=evdev"});
    EXPECT_EQ(run.status, 7);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the marker library was loaded";
    // Of the eleven variables given, four arrive, in the order given and with their values
    // unchanged.
    EXPECT_EQ(run.starting("environment="),
              (std::vector<std::string>{"DISPLAY=:5", "XDG_RUNTIME_DIR=/run/user/5",
                                        "LC_ALL=C.UTF-8", "VOSTREL_INPUT=evdev"}));
}

TEST_F(BrokerProgramTest, ClosedStandardDescriptorsAreFilledBeforeTheLinkIsMade) {
    // With descriptor 0 closed, the next one opened would take number 0, because the lowest free
    // number is handed out; the link would then not be 3.
    const Started run = start({"--vostrel", "1234", uuid}, {}, true);
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.starting("descriptor="), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_TRUE(run.has("linked=1"));
}

TEST_F(BrokerProgramTest, TheEngineEndsWhenItsBrokerDoes) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // Started with spawn, because start reads until the output ends and this engine is expected to
    // stay. The id differs from the other tests', and the engine should print "waiting" instead of
    // ending.
    const pid_t broker = spawn({"--vostrel", "1234", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"}, {}, out);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    // Adds what arrives within the time to text. False on a timeout, an error or the end of the
    // output, each of which ends the loop below.
    auto readFor = [&](int milliseconds) {
        pollfd ready{out[0], POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) <= 0) return false;
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
        return got > 0;
    };
    // The output may come in pieces, so the search runs over all of it so far. Each piece has five
    // seconds, so a silent engine fails the test and does not hang it.
    while (text.find("waiting\n") == std::string::npos && readFor(5000)) {
    }
    ASSERT_NE(text.find("ends-with-broker=1\nwaiting\n"), std::string::npos) << text;
    ::kill(broker, SIGKILL);
    ::waitpid(broker, nullptr, 0);
    // The engine held the pipe's other end: it closes as the engine ends.
    bool ended = false;
    // Up to 50 rounds of 100 ms, about five seconds. A read of 0 bytes is the end of the pipe;
    // output still arriving is read away and the wait goes on.
    for (int i = 0; i < 50 && !ended; ++i) {
        pollfd ready{out[0], POLLIN, 0};
        ended = ::poll(&ready, 1, 100) > 0 && ::read(out[0], buffer, sizeof buffer) == 0;
    }
    ::close(out[0]);
    EXPECT_TRUE(ended) << "the engine outlived its broker";
}

TEST_F(BrokerProgramTest, OtherArgumentsStartNothing) {
    // In turn: no arguments, a missing id, a link named by the caller, an option ahead of the
    // known ones, and one argument too many.
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--vostrel", "1234"},
        {"--broker=4", "--vostrel", "1234", uuid},
        {"-platformpluginpath", "/tmp", "--vostrel", "1234", uuid},
        {"--vostrel", "1234", uuid, "extra"},
    };
    for (const auto& arguments : refused) {
        const Started run = start(arguments, {});
        EXPECT_EQ(run.status, 126) << testing::PrintToString(arguments);
        EXPECT_TRUE(run.lines.empty()) << testing::PrintToString(arguments);
    }
}

}  // namespace
