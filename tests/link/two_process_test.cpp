#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "link/mouse_link.hpp"
#include "link_test_support.hpp"
#include "pipe_flood.hpp"
#include "platform/runtime/link_folder.hpp"

extern char** environ;

namespace vostrel {
namespace {

namespace fs = std::filesystem;

// A started peer process, killed if the test leaves it running.
class Peer {
public:
    explicit Peer(const fs::path& folder) {
        const std::string program = LINK_TEST_PEER;
        const std::string argument = folder.string();
        std::vector<char*> argv{const_cast<char*>(program.c_str()),
                                const_cast<char*>(argument.c_str()), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        else
            pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }
    ~Peer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0 && pidfd_ >= 0; }

    // The exit status once the process ends within ten seconds, or -1.
    int exitCode() {
        pollfd watched{pidfd_, POLLIN, 0};
        if (::poll(&watched, 1, 10000) != 1) return -1;
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

TEST(LinkTwoProcesses, MessagesFlowBothWaysAndCloseHostStopsThePeer) {
    testing::TemporaryFolder temporary;
    const auto folder = createLinkFolder(temporary.path());
    ASSERT_TRUE(folder.ok()) << folder.error().description;

    testing::WaitingScheduler scheduler;
    auto opened = MouseLink::open(folder.value().path, true, scheduler);
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    auto host = std::move(opened).value();
    std::vector<EngineMessage> received;
    host->onMessage = [&](const EngineMessage& message) { received.push_back(message); };

    Peer peer(folder.value().path);
    ASSERT_TRUE(peer.started());
    // Runs what the reading thread posts until `count` messages are in.
    const auto await = [&](std::size_t count) {
        return scheduler.runUntil([&] { return received.size() >= count; });
    };

    // The peer opened its side and said so.
    ASSERT_TRUE(await(1));
    EXPECT_EQ(received.front(), EngineMessage::status(true, false));

    const std::vector<EngineMessage> sent{
        EngineMessage::visible(true), EngineMessage::detect(false), EngineMessage::check(),
        EngineMessage::button(9, true), EngineMessage::error("two\nlines \xC3\xBC")};
    for (const auto& message : sent) host->send(message);
    ASSERT_TRUE(await(1 + sent.size()));
    EXPECT_EQ(std::vector(received.begin() + 1, received.end()), sent);

    host->closeHost();
    EXPECT_FALSE(fs::exists(folder.value().path));
    EXPECT_EQ(peer.exitCode(), 0) << "the peer did not receive stop";
}

struct FloodCase {
    const char* what;
    std::function<std::string(std::size_t)> line;  // the i-th line of the flood
};

void PrintTo(const FloodCase& c, std::ostream* out) {
    *out << c.what;
}

class LinkFlood : public ::testing::TestWithParam<FloodCase> {};

// A main thread busy while another process floods the pipe holds only a bounded backlog, and
// the message after the flood is handled promptly: repeated settings are handled once.
TEST_P(LinkFlood, KeepsMemoryBoundedAndTheNextMessageOnTime) {
    testing::TemporaryFolder temporary;
    const auto folder = createLinkFolder(temporary.path());
    ASSERT_TRUE(folder.ok()) << folder.error().description;
    testing::WaitingScheduler scheduler;
    auto opened = MouseLink::open(folder.value().path, true, scheduler);
    ASSERT_TRUE(opened.ok()) << opened.error().description;
    auto host = std::move(opened).value();
    std::size_t settings = 0;
    std::size_t messages = 0;
    bool next = false;
    host->onMessage = [&](const EngineMessage& message) {
        ++messages;
        if (message == EngineMessage::error("next")) next = true;
        if (!message.is<EngineMessage::Settings>()) return;
        ++settings;
        // About what re-reading a stored configuration costs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (std::chrono::steady_clock::now() < until) {
        }
    };

    std::string lines;
    for (std::size_t i = 0; lines.size() < 65536; ++i) lines += GetParam().line(i);
    const std::size_t before = testing::peakResidentBytes(::getpid());
    const pid_t flooder =
        testing::floodPipe(folder.value().path / MouseLink::statusName, lines, 64u << 20);
    ASSERT_GT(flooder, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(flooder, &status, 0), flooder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The main thread has not run at all: whatever was read waits for it.
    EXPECT_LT(testing::peakResidentBytes(::getpid()), before + (8u << 20));

    // Whatever waits is handled, and then the next message in good time.
    const int writer = ::open((folder.value().path / MouseLink::statusName).c_str(),
                              O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const auto start = std::chrono::steady_clock::now();
    // The flood may have stopped mid-line; a line end first ends that line.
    const std::string nextLine =
        "\n"
        R"({"error":{"_0":"next"}})"
        "\n";
    // The pipe takes the line once this side has read what fills it.
    while (::write(writer, nextLine.data(), nextLine.size()) <= 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        scheduler.drain();
    ASSERT_TRUE(scheduler.runUntil([&] { return next; }));
    ::close(writer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(settings, 100u) << "of " << messages << " messages";
}

INSTANTIATE_TEST_SUITE_P(Messages, LinkFlood,
                         ::testing::Values(FloodCase{"settings",
                                                     [](std::size_t) {
                                                         return std::string(R"({"settings":{}})"
                                                                            "\n");
                                                     }},
                                           FloodCase{"distinct_buttons",
                                                     [](std::size_t i) {
                                                         return R"({"button":{"_0":)" +
                                                                std::to_string(i) +
                                                                R"(,"_1":true}})"
                                                                "\n";
                                                     }}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(LinkTwoProcesses, PeerFailsWithoutTheHost) {
    testing::TemporaryFolder temporary;
    const auto folder = createLinkFolder(temporary.path());
    ASSERT_TRUE(folder.ok());
    Peer peer(folder.value().path);
    ASSERT_TRUE(peer.started());
    EXPECT_EQ(peer.exitCode(), 3);
}

}  // namespace
}  // namespace vostrel
