#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "link/mouse_link.hpp"
#include "link_test_support.hpp"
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
