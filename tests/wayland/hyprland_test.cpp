// Hyprland is not in Debian 12: its tracker is tried against a fake instance that speaks its
// event lines and answers its request socket as Hyprland does, one request per connection.

#include "platform/wayland/hyprland_tracker.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "compositor.hpp"
#include "desktop_rig.hpp"
#include "spin.hpp"

namespace vostrel::wayland {
namespace {

using namespace std::chrono_literals;
using testing::spinFor;
using testing::spinUntil;

// Gives a listening Unix stream socket, or -1 when binding or listening fails. Binding creates the
// socket file, and closing the descriptor does not remove it, which the test for refused
// connections relies on.
int listenAt(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of the array, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With a backlog, a client's connect succeeds before anyone accepts it. A tracker can
    // therefore finish start() on the test's thread and be accepted afterwards.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives -1 on a timeout or error. A plain accept would block without end when no connection comes,
// and the server thread could not notice that it should stop.
int acceptWithin(int listener, std::chrono::milliseconds limit) {
    pollfd item{listener, POLLIN, 0};
    if (::poll(&item, 1, static_cast<int>(limit.count())) <= 0) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// The instance folder with its two sockets. The request socket is served on a thread: each
// connection gets `answer` (or, when `silent`, nothing until the test ends) and is closed.
class FakeHyprland {
public:
    explicit FakeHyprland(std::string answer, bool silent = false)
        : answer_(std::move(answer)), silent_(silent) {
        folder_ = runtime_.path() / "hypr" / "instance";
        std::filesystem::create_directories(folder_);
        events_ = listenAt(folder_ / ".socket2.sock");
        requests_ = listenAt(folder_ / ".socket.sock");
        // Started last: serve() uses requests_, which must be listening by then.
        server_ = std::thread([this] { serve(); });
    }
    // The thread is told to stop and joined before the descriptors are closed, since it polls
    // requests_ until then. It notices within about 50 ms, the length of one wait in serve().
    ~FakeHyprland() {
        done_ = true;
        server_.join();
        for (int fd : {client_, events_, requests_})
            if (fd >= 0) ::close(fd);
    }

    [[nodiscard]] std::string folder() const { return folder_; }
    [[nodiscard]] std::string runtime() const { return runtime_.path(); }
    // Holds the latest request only, so a test reads it after each command and before the next.
    [[nodiscard]] const std::string& request() const { return request_; }

    // Takes the tracker's connection to the event socket. It must succeed before send() or
    // hangUp() is used, as both work on client_.
    bool accept() {
        client_ = acceptWithin(events_, 2000ms);
        return client_ >= 0;
    }
    void send(const std::string& lines) {
        // Without MSG_NOSIGNAL, writing to a tracker that has closed its end would raise SIGPIPE
        // and end the whole test program.
        [[maybe_unused]] auto n = ::send(client_, lines.data(), lines.size(), MSG_NOSIGNAL);
    }
    void hangUp() {
        ::close(client_);
        // Reset so that the destructor does not close the same number again, which might by then
        // belong to another descriptor.
        client_ = -1;
    }

private:
    void serve() {
        while (!done_) {
            const int fd = acceptWithin(requests_, 50ms);
            if (fd < 0) continue;
            char buffer[256];
            const auto n = ::read(fd, buffer, sizeof buffer);
            // Stored before the answer is sent, so a command that waits for its answer returns
            // with its own request already recorded. An empty or failed read keeps the previous
            // one.
            if (n > 0) request_.assign(buffer, static_cast<std::size_t>(n));
            while (silent_ && !done_) std::this_thread::sleep_for(10ms);
            [[maybe_unused]] auto written =
                ::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    testing::RuntimeFolder runtime_;
    std::filesystem::path folder_;
    std::string answer_;
    bool silent_;
    int events_ = -1, requests_ = -1, client_ = -1;
    std::string request_;
    // Atomic because the test's thread sets it while the server thread reads it.
    std::atomic<bool> done_ = false;
    std::thread server_;
};

struct Recorder {
    std::vector<std::string> seen;
    // To be called before start(), or the application named by the first answer would not be
    // recorded.
    void attach(FocusTracker& tracker) {
        tracker.activated = [this, &tracker] {
            seen.push_back(tracker.frontmost().value_or("(none)"));
        };
    }
};

TEST(HyprlandTracker, AsksOnceAtStartThenFollowsTheEventLines) {
    FakeHyprland hyprland(R"({"address":"0x1","class":"org.example.First","title":"a, b"})");
    // The first folder does not exist, so the tracker has to go on to the second to find the
    // instance.
    HyprlandTracker tracker({"/nonexistent/hypr/instance", hyprland.folder()}, {});
    Recorder recorder;
    recorder.attach(tracker);
    tracker.start();
    ASSERT_TRUE(hyprland.accept());
    EXPECT_EQ(hyprland.request(), "j/activewindow");
    EXPECT_EQ(tracker.frontmost(), "org.example.First");

    // Lines come split anywhere; titles hold commas; other events are ignored.
    hyprland.send("workspace>>2\nactivewindow>>org.example.Sec");
    // Completes the line cut off at "org.example.Sec", giving org.example.Second. The class ends
    // at the first comma and the rest is title. With firefox this makes three entries, counting
    // the one from the start.
    hyprland.send("ond,Title, with, commas\nactivewindowv2>>0x2\nactivewindow>>firefox,Page\n");
    ASSERT_TRUE(spinUntil([&] { return recorder.seen.size() >= 3; }));
    // The program's own window adds no entry, so the next one recorded comes from the line with an
    // empty class, which means that no window has focus.
    hyprland.send("activewindow>>local.vostrel.Vostrel,Vostrel\nactivewindowv2>>0x3\n");
    hyprland.send("activewindow>>,\nactivewindowv2>>,\n");
    ASSERT_TRUE(spinUntil([&] { return recorder.seen.size() >= 4; }));
    spinFor(100ms);
    const std::vector<std::string> expected{"org.example.First", "org.example.Second", "firefox",
                                            "(none)"};
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(tracker.problem(), "");

    // Once the event socket closes, the last known application can no longer be relied on: the
    // tracker drops it and gives a reason.
    hyprland.hangUp();
    ASSERT_TRUE(spinUntil([&] { return tracker.problem() != ""; }));
    EXPECT_EQ(tracker.frontmost(), std::nullopt);
}

TEST(HyprlandTracker, ARequestSocketThatNeverAnswersHoldsTheStartBriefly) {
    FakeHyprland hyprland("{}", true);
    HyprlandTracker tracker({hyprland.folder()}, {});
    const auto begin = std::chrono::steady_clock::now();
    tracker.start();
    // The fake holds the request open until it is destroyed, so start() can return this early only
    // by giving up on the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    ASSERT_TRUE(hyprland.accept());
    EXPECT_EQ(tracker.frontmost(), std::nullopt);
    // The missing answer costs only the initial application: the event connection was made all the
    // same and its lines are followed.
    hyprland.send("activewindow>>kitty,shell\n");
    ASSERT_TRUE(spinUntil([&] { return tracker.frontmost() == "kitty"; }));
}

TEST(HyprlandTracker, SocketsThatRefuseOrAreMissingLeaveNoApplicationAndAReason) {
    testing::RuntimeFolder runtime;
    const auto folder = runtime.path() / "hypr" / "gone";
    std::filesystem::create_directories(folder);
    // A socket file nobody listens on any more: connecting is refused.
    ::close(listenAt(folder / ".socket2.sock"));
    // The first folder has an event socket file that refuses, the second does not exist. Both must
    // end in the same state, with no application and a reason.
    for (const std::string& where : {folder.string(), (runtime.path() / "none").string()}) {
        HyprlandTracker tracker({where}, {});
        tracker.start();
        EXPECT_EQ(tracker.frontmost(), std::nullopt);
        EXPECT_NE(tracker.problem(), "") << where;
    }
}

TEST(HyprlandTracker, WindowCommandsAreOneDispatchEach) {
    FakeHyprland hyprland("ok");
    HyprlandTracker tracker({hyprland.folder()}, {});
    EXPECT_FALSE(tracker.closeActive());  // not started: no instance known
    tracker.start();
    ASSERT_TRUE(hyprland.accept());
    struct Case {
        bool (HyprlandTracker::*command)() const;
        const char* request;
    };
    // Hyprland has no minimise of its own, so the window is moved to a named special workspace,
    // silently, without the view following it.
    const Case cases[] = {
        {&HyprlandTracker::nextDesktop, "dispatch workspace e+1"},
        {&HyprlandTracker::previousDesktop, "dispatch workspace e-1"},
        {&HyprlandTracker::closeActive, "dispatch killactive"},
        {&HyprlandTracker::minimiseActive, "dispatch movetoworkspacesilent special:minimised"},
        {&HyprlandTracker::toggleFullScreenActive, "dispatch fullscreen 0"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE((tracker.*c.command)()) << c.request;
        EXPECT_EQ(hyprland.request(), c.request);
    }
}

// The executor's presets through the tracker: one dispatch each where Hyprland has one, the
// executor's own failure for the rest and for what Hyprland refuses.
TEST(HyprlandTracker, PresetsAreItsDispatchesOrTheExecutorsFailure) {
    struct Case {
        const char* preset;
        const char* request;  // or the failure, for those Hyprland has no dispatch for
    };
    // The presets with a dispatch come first on purpose of the checks below: run() does not empty
    // errors as refusal() does, so an earlier refusal would still be there when the list is
    // expected to be empty.
    const Case cases[] = {
        {"Next desktop", "dispatch workspace e+1"},
        {"Previous desktop", "dispatch workspace e-1"},
        {"Close window", "dispatch killactive"},
        {"Minimize", "dispatch movetoworkspacesilent special:minimised"},
        {"Hide application", "dispatch movetoworkspacesilent special:minimised"},
        {"Toggle full screen", "dispatch fullscreen 0"},
        {"Show desktop", "Couldn’t create keyboard events."},
        {"Mission Control", "macOS couldn’t open Mission Control."},
        {"Application windows", "This desktop has no window overview to show."},
    };
    // The whole table runs against an instance that accepts and one that refuses, each with a new
    // rig, so errors and spaces start empty.
    for (const char* answer : {"ok", "Invalid dispatcher"}) {
        FakeHyprland hyprland(answer);
        testing::DesktopRig rig(std::make_unique<HyprlandTracker>(
            std::vector<std::string>{hyprland.folder()}, AppIdResolver()));
        // Nothing here calls start(), so a connection arriving shows that the rig's workspace has
        // started the tracker.
        ASSERT_TRUE(hyprland.accept());
        for (const auto& c : cases) {
            // The request field has two uses, told apart by its first word: text beginning with
            // "dispatch" is what Hyprland must receive, other text is the failure to expect.
            const bool dispatched = std::string_view(c.request).starts_with("dispatch");
            if (dispatched && answer == std::string_view("ok")) {
                rig.run(c.preset);
                // Gives a late failure time to reach errors before the list is checked.
                spinFor(50ms);
                EXPECT_EQ(hyprland.request(), c.request) << c.preset;
                EXPECT_EQ(rig.errors, std::vector<std::string>{}) << c.preset;
            } else if (!dispatched) {
                EXPECT_EQ(rig.refusal(c.preset), c.request) << answer;
            } else {
                // Refused: the failure of the way it replaces (spelt out in the executor's
                // own tests), never nothing.
                EXPECT_NE(rig.refusal(c.preset), "(none)") << c.preset;
                // The refusal has to be Hyprland's own answer: the dispatch was still sent.
                EXPECT_EQ(hyprland.request(), c.request) << c.preset;
            }
        }
        // Switches are announced whether or not Hyprland accepts them, so both rounds give the
        // same list: next (124), then previous (123).
        EXPECT_EQ(rig.spaces, (std::vector<std::uint16_t>{124, 123})) << answer;
        EXPECT_EQ(rig.elsewhere(), 0);
        // Hyprland's line for the workspace shown is the desktop change.
        int changes = 0;
        rig.tracker().desktopChanged = [&] { ++changes; };
        // The first two lines tell the same switch and must count once. The window line comes last
        // as a marker: when kitty is in front, the lines before it have been handled.
        hyprland.send("workspacev2>>2,2\nworkspace>>2\nactivewindow>>kitty,x\n");
        EXPECT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == "kitty"; }));
        EXPECT_EQ(changes, 1);
    }
}

TEST(HyprlandTracker, ACommandHyprlandRefusesIsFalse) {
    FakeHyprland hyprland("Invalid dispatcher");
    HyprlandTracker tracker({hyprland.folder()}, {});
    tracker.start();
    // An answer does arrive here, and its text makes the result false. The event connection is
    // never accepted and simply waits in the backlog, as dispatch() uses the request socket.
    EXPECT_FALSE(tracker.dispatch("nonsense"));
}

TEST(HyprlandTracker, FindsTheInstanceUnderTheRuntimeFolderFirst) {
    // The order matters because the tracker tries its folders in turn: the runtime folder's
    // instance is found before one under /tmp.
    const auto folders = HyprlandTracker::folders("/run/user/1000", "sig");
    const std::vector<std::string> expected{"/run/user/1000/hypr/sig", "/tmp/hypr/sig"};
    EXPECT_EQ(folders, expected);
}

}  // namespace
}  // namespace vostrel::wayland
