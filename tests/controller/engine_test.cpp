// The real controller and the real engine over real pipes, under Xvfb with openbox: this test
// program is the main program of a test application folder with a copy of the engine inside.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimer>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/controller/controller.hpp"
#include "app/controller/mouse_link_hosts.hpp"
#include "app/controller/termination.hpp"
#include "fake_ports.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "pipe_flood.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/desktop/spawn_engine_launcher.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "platform/runtime/uuid.hpp"
#include "pointer_buttons.hpp"
#include "process_usage.hpp"
#include "real_engine.hpp"
#include "refusing_folder.hpp"
#include "test_window.hpp"
#include "x11_session.hpp"

namespace vostrel::testing {
namespace {

namespace fs = std::filesystem;
using S = EngineSupervisor::AccessState;

// The real launcher, remembering the engine processes it started.
class RecordingLauncher final : public EngineLauncher {
public:
    void launch(const std::string& bundle, const std::vector<std::string>& arguments,
                Completion completion) override {
        spawn_.launch(bundle, arguments, [this, completion](Outcome outcome) {
            if (outcome.process) started.push_back(*outcome.process);
            completion(std::move(outcome));
        });
    }
    std::vector<int> started;

private:
    SpawnEngineLauncher spawn_;
};

// Where the server has the pointer now.
std::pair<int, int> pointer(xcb_connection_t* connection, xcb_window_t root) {
    auto* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    if (!reply) return {-1, -1};
    const std::pair<int, int> at{reply->root_x, reply->root_y};
    free(reply);
    return at;
}

class EngineTest : public ::testing::Test, protected RealEnginePorts<RecordingLauncher> {
protected:
    static void SetUpTestSuite() {
        session_ = new X11Session;
        ASSERT_TRUE(session_->start()) << session_->error();
        session_->exportDisplay();
        root_ = new fs::path(privateFolders("controller-engine"));
        ASSERT_FALSE(root_->empty());
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
        if (root_) fs::remove_all(*root_);
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(session_, nullptr);
        ASSERT_TRUE(makeController());
    }

    void TearDown() override {
        if (controller) controller->applicationWillTerminate();
        for (int pid : launcher.started) EXPECT_TRUE(ended(pid)) << pid;
        controller.reset();
    }

    void launchToActive() {
        controller->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return controller->engine().access() == S::active; }))
            << controller->engine().accessText().toStdString() << " "
            << controller->window().message().toStdString();
    }

    static std::vector<fs::path> linkFolders() {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(*root_ / "runtime"))
            folders.push_back(entry.path());
        return folders;
    }

    void fullFolderStillStops(const std::function<void(Injector&, TestWindow&)>& stop);

    static X11Session* session_;
    static fs::path* root_;
};

X11Session* EngineTest::session_ = nullptr;
fs::path* EngineTest::root_ = nullptr;

TEST_F(EngineTest, StartsTheEngineInAFreshLinkFolderAndReachesActive) {
    launchToActive();
    ASSERT_EQ(launcher.started.size(), 1u);
    const fs::path folder = controller->engine().linkFolder();
    EXPECT_EQ(folder.parent_path(), *root_ / "runtime");
    EXPECT_TRUE(Uuid::parse(folder.filename().string()));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(linkFolders(), std::vector<fs::path>{folder});
    EXPECT_EQ(controller->window().message(), "");
}

TEST_F(EngineTest, AConfigurationChangeReachesTheEngine) {
    TestWindow window;
    Injector injector;
    std::string error;
    ASSERT_TRUE(window.open(session_->display(), error)) << error;
    ASSERT_TRUE(injector.open(session_->display(), error)) << error;
    ASSERT_TRUE(waitUntil([&] {
        auto [x, y] = window.centre();
        injector.move(x, y);
        injector.sync();
        return window.pointerInside();
    }));
    launchToActive();

    auto primaryReleased = [](const TestWindow::Event& e) {
        return e.kind == TestWindow::Event::Kind::buttonRelease && e.detail == 1;
    };
    // The primary button is never grabbed: once the window has a primary release, everything
    // clicked before it has reached the window, or never will.
    auto clickAndSettle = [&](std::uint8_t button) {
        window.clear();
        injector.click(button);
        injector.click(1);
        ASSERT_TRUE(window.waitFor(primaryReleased, std::chrono::seconds(5)));
    };
    auto pressesOf = [&](std::uint32_t button) {
        return std::count_if(window.events().begin(), window.events().end(), [&](const auto& e) {
            return e.kind == TestWindow::Event::Kind::buttonPress && e.detail == button;
        });
    };

    // X button 8 is the first thumb button, number 3: unmapped, it passes.
    clickAndSettle(8);
    EXPECT_EQ(pressesOf(8), 1);

    Config next = controller->settings().config();
    next.profiles.at("*").rules["3/Single click"] = Action::disabled();
    controller->settings().setConfig(next);
    // The engine reads the configuration before it takes the next message; once it reports a
    // press, which it does only after being told the window shows, it has the new mapping.
    QSignalSpy pressed(&controller->detection(), &Detection::pressedChanged);
    controller->window().setShowing(true);
    window.clear();
    int clicks = 0;
    ASSERT_TRUE(waitUntil([&] {
        injector.click(1);
        injector.sync();
        ++clicks;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return pressed.count() > 0;
    }));
    // Every one of those clicks reaches the window before the next test click is made.
    for (int i = 0; i < clicks; ++i)
        ASSERT_TRUE(window.waitFor(primaryReleased, std::chrono::seconds(5)));

    clickAndSettle(8);
    EXPECT_EQ(pressesOf(8), 0);
    EXPECT_TRUE(waitUntil([&] { return controller->detection().seen().contains(3); }));
}

// With the settings folder full, `stop` (given the injector and the window) switches remapping
// off: the thumb button, mapped before, passes afterwards.
void EngineTest::fullFolderStillStops(const std::function<void(Injector&, TestWindow&)>& stop) {
    TestWindow window;
    Injector injector;
    std::string error;
    ASSERT_TRUE(window.open(session_->display(), error)) << error;
    ASSERT_TRUE(injector.open(session_->display(), error)) << error;
    ASSERT_TRUE(waitUntil([&] {
        auto [x, y] = window.centre();
        injector.move(x, y);
        injector.sync();
        return window.pointerInside();
    }));
    Config mapped = controller->settings().config();
    mapped.profiles.at("*").rules["3/Single click"] = Action::disabled();
    controller->settings().setConfig(mapped);
    launchToActive();

    auto primaryReleased = [](const TestWindow::Event& e) {
        return e.kind == TestWindow::Event::Kind::buttonRelease && e.detail == 1;
    };
    auto pressesOf = [&](std::uint32_t button) {
        return std::count_if(window.events().begin(), window.events().end(), [&](const auto& e) {
            return e.kind == TestWindow::Event::Kind::buttonPress && e.detail == button;
        });
    };
    auto clickAndSettle = [&](std::uint8_t button) {
        window.clear();
        injector.click(button);
        injector.click(1);
        ASSERT_TRUE(window.waitFor(primaryReleased, std::chrono::seconds(5)));
    };
    // Once the engine reports a press of `number` (X button `x`) after being told the window
    // shows, it has handled every message sent before that. Each call uses a button of its
    // own, so that a late report of an earlier call does not count.
    auto engineCaughtUp = [&](std::uint8_t x, int number) {
        bool reported = false;
        auto watching = QObject::connect(&controller->detection(), &Detection::pressedChanged, [&] {
            if (controller->detection().pressed().contains(number)) reported = true;
        });
        controller->window().setShowing(true);
        EXPECT_TRUE(waitUntil([&] {
            injector.click(x);
            injector.sync();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return reported;
        }));
        QObject::disconnect(watching);
        controller->window().setShowing(false);
    };
    engineCaughtUp(2, 2);
    clickAndSettle(8);
    EXPECT_EQ(pressesOf(8), 0);

    RefusingFolder full;
    std::string why;
    const fs::path folder = FilePreferences::defaultFolder();
    if (!full.make(folder, {{"settings", encode(mapped).value()}}, why) || !full.full())
        GTEST_SKIP() << (why.empty() ? "a full folder needs a tmpfs" : why);
    stop(injector, window);
    ASSERT_TRUE(waitUntil([&] { return !controller->settings().config().enabled; }));
    EXPECT_NE(controller->window().message(), "");
    engineCaughtUp(9, 4);
    clickAndSettle(8);
    EXPECT_EQ(pressesOf(8), 1);
    fs::remove_all(*root_ / "runtime" / "local.vostrel.Vostrel");
}

TEST_F(EngineTest, WithTheSettingsFolderFullTheRemappingSwitchStillStopsTheEngine) {
    fullFolderStillStops([this](Injector&, TestWindow&) {
        Config off = controller->settings().config();
        off.enabled = false;
        controller->settings().setConfig(off);
    });
}

TEST_F(EngineTest, WithTheSettingsFolderFullAnEmergencyClickStillStopsTheEngine) {
    fullFolderStillStops([](Injector& injector, TestWindow& window) {
        std::vector<std::uint8_t> keys;
        for (std::uint32_t symbol : {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Super_L})
            keys.push_back(injector.keycode(symbol));
        for (auto key : keys) injector.key(key, true);
        injector.click(1);
        for (auto key : keys) injector.key(key, false);
        // The emergency click itself passes.
        window.clear();
        ASSERT_TRUE(window.waitFor(
            [](const TestWindow::Event& e) {
                return e.kind == TestWindow::Event::Kind::buttonRelease && e.detail == 1;
            },
            std::chrono::seconds(5)));
    });
}

TEST_F(EngineTest, AnEngineThatDiesIsReportedAndCheckAgainStartsANewOne) {
    launchToActive();
    const fs::path first = controller->engine().linkFolder();
    ASSERT_EQ(::kill(launcher.started.at(0), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return controller->engine().access() == S::offline; }));
    EXPECT_EQ(controller->window().message(),
              "Vostrel Mouse stopped. Click Check Again to restart it.");
    EXPECT_FALSE(controller->engine().linked());
    EXPECT_FALSE(fs::exists(first));

    controller->engine().checkAgain();
    ASSERT_TRUE(waitUntil([&] { return controller->engine().access() == S::active; }));
    ASSERT_EQ(launcher.started.size(), 2u);
    const fs::path second = controller->engine().linkFolder();
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(linkFolders(), std::vector<fs::path>{second});
}

// Another process of the user floods a pipe of the link while both programs run.
class FloodTest : public EngineTest {
protected:
    // Runs the event loop until the flooder has ended.
    static bool flood(const fs::path& pipe, const std::string& line) {
        std::string lines;
        while (lines.size() + line.size() <= 65536) lines += line;
        const pid_t flooder = floodPipe(pipe, lines, 64u << 20);
        if (flooder <= 0) return false;
        int status = -1;
        const bool done =
            waitUntil([&] { return ::waitpid(flooder, &status, WNOHANG) == flooder; });
        return done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Opens the test window under the pointer and starts the engine with the settings window
    // shown, so that it reports presses.
    void startShowing() {
        std::string error;
        ASSERT_TRUE(window.open(session_->display(), error)) << error;
        ASSERT_TRUE(injector.open(session_->display(), error)) << error;
        ASSERT_TRUE(waitUntil([&] {
            auto [x, y] = window.centre();
            injector.move(x, y);
            injector.sync();
            return window.pointerInside();
        }));
        launchToActive();
        controller->window().setShowing(true);
        ASSERT_TRUE(pressReported());
    }

    // A click of the first thumb button (X button 8) comes back from the engine in time.
    bool pressReported() {
        QSignalSpy pressed(&controller->detection(), &Detection::pressedChanged);
        const auto start = std::chrono::steady_clock::now();
        const bool reported = waitUntil([&] {
            injector.click(8);
            injector.sync();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return pressed.count() > 0;
        });
        return reported && std::chrono::steady_clock::now() - start < std::chrono::seconds(2);
    }

    TestWindow window;
    Injector injector;
};

TEST_F(FloodTest, RepeatedSettingsLeaveTheEngineSmallAndOnTime) {
    // Built with AddressSanitizer, the engine would keep every freed block resident in its
    // quarantine; kept small, resident memory measures what the engine holds. Other builds
    // ignore the variable.
    const char* options = std::getenv("ASAN_OPTIONS");
    ::setenv(
        "ASAN_OPTIONS",
        ((options != nullptr ? std::string(options) + ":" : "") + "quarantine_size_mb=1").c_str(),
        1);
    startShowing();
    const pid_t engine = launcher.started.at(0);
    const std::size_t before = peakResidentBytes(engine);
    ASSERT_GT(before, 0u);
    ASSERT_TRUE(flood(fs::path(controller->engine().linkFolder()) / "control", R"({"settings":{}})"
                                                                               "\n"));
    EXPECT_LT(peakResidentBytes(engine), before + (32u << 20));
    EXPECT_TRUE(pressReported());
}

TEST_F(FloodTest, DistinctButtonsLeaveTheMainProgramSmallOnTimeAndEndingOnSigterm) {
    startShowing();
    const std::size_t before = peakResidentBytes(::getpid());
    std::string buttons;
    for (int number = 0; number < 2000; ++number)
        buttons += R"({"button":{"_0":)" + std::to_string(number * 50) +
                   R"(,"_1":true}})"
                   "\n";
    ASSERT_TRUE(flood(fs::path(controller->engine().linkFolder()) / "status", buttons));
    EXPECT_LT(peakResidentBytes(::getpid()), before + (32u << 20));
    EXPECT_LE(controller->detection().seen().size(), 256);
    EXPECT_TRUE(pressReported());

    // SIGTERM during a flood ends the event loop at once.
    const auto termination = installTermination(*QCoreApplication::instance(), *controller);
    ASSERT_TRUE(termination);
    const pid_t flooder =
        floodPipe(fs::path(controller->engine().linkFolder()) / "status", buttons, 64u << 20);
    ASSERT_GT(flooder, 0);
    QTimer::singleShot(100, [] { ::raise(SIGTERM); });
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(1500);
    QCoreApplication::exec();
    EXPECT_FALSE(timedOut);
    ::kill(flooder, SIGKILL);
    ::waitpid(flooder, nullptr, 0);
}

TEST_F(EngineTest, QuittingStopsTheEngineAndLeavesNoLinkFolder) {
    launchToActive();
    controller->applicationWillTerminate();
    EXPECT_TRUE(linkFolders().empty());
    // The engine was told to stop and ends by itself.
    EXPECT_TRUE(ended(launcher.started.at(0)));
}

// A stopped engine freezes the pointer at a press of a button that only some profile maps,
// since that press waits for its answer. Stopped by a signal, it is let run again and answers:
// the window then gets both the press and its release (the profile in force leaves the button
// alone), never a release alone. Held by a tracer, it cannot run and is replaced.
class StoppedEngineTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedEngineTest, FreesThePointerWithinTwoSecondsAndTheWindowGetsBothOrNeither) {
    const bool traced = GetParam();
    TestWindow window;
    Injector injector;
    std::string error;
    ASSERT_TRUE(window.open(session_->display(), error)) << error;
    ASSERT_TRUE(injector.open(session_->display(), error)) << error;
    ASSERT_TRUE(waitUntil([&] {
        auto [x, y] = window.centre();
        injector.move(x, y);
        injector.sync();
        return window.pointerInside();
    }));
    launchToActive();
    const int first = launcher.started.at(0);
    // Button 3 (X button 8) is mapped in one application's profile only: grabbed, and each
    // press waits for the engine's answer.
    Config next = controller->settings().config();
    next.profiles["org.example.Other"] =
        Profile{"Other", {{"3/Single click", Action::preset("Copy")}}};
    controller->settings().setConfig(next);
    ASSERT_TRUE(waitUntil([&] {
        return !buttonGrabbable(injector.connection(), injector.root(), 8);
    })) << "the engine never grabbed the mapped button";

    const auto [x, y] = window.centre();
    std::vector<pid_t> threads;
    if (traced) {
        // Every thread held, as a debugger holds them.
        for (const auto& task :
             fs::directory_iterator("/proc/" + std::to_string(first) + "/task")) {
            const pid_t thread = std::stoi(task.path().filename().string());
            threads.push_back(thread);
            ASSERT_EQ(::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr), 0) << std::strerror(errno);
            ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr), 0);
            ASSERT_EQ(::waitpid(thread, nullptr, __WALL), thread);
        }
    } else {
        ASSERT_EQ(::kill(first, SIGSTOP), 0);
    }
    window.clear();
    injector.click(8);
    const auto clicked = std::chrono::steady_clock::now();
    injector.move(x + 5, y + 5);
    injector.sync();
    EXPECT_EQ(pointer(injector.connection(), injector.root()), std::make_pair(x, y))
        << "the pointer did not freeze";

    ASSERT_TRUE(waitUntil(
        [&] {
            return pointer(injector.connection(), injector.root()) == std::make_pair(x + 5, y + 5);
        },
        2000))
        << "the pointer stayed frozen";
    const auto freed = std::chrono::steady_clock::now() - clicked;
    RecordProperty(
        "pointer_frozen_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(freed).count()));
    ASSERT_TRUE(waitUntil([&] { return controller->engine().access() == S::active; }));
    EXPECT_EQ(controller->window().message(), "");
    EXPECT_EQ(linkFolders(), std::vector<fs::path>{controller->engine().linkFolder()});
    if (traced) {
        // The tracer reaps the held threads of the killed engine.
        for (pid_t thread : threads)
            if (thread != first) (void)::waitpid(thread, nullptr, __WALL);
        EXPECT_TRUE(ended(first));
        EXPECT_EQ(launcher.started.size(), 2u);
    } else {
        EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the engine ended";
        EXPECT_EQ(launcher.started.size(), 1u);
    }
    // What a tracer holds cannot be let run: killed, it drops the press its grab held, and
    // the release alone reaches the window. That the server gives no way around.
    if (traced) return;
    // Let run, the engine replayed the press: it reached the window with its release.
    auto count = [&](TestWindow::Event::Kind kind) {
        return std::count_if(
            window.events().begin(), window.events().end(),
            [&](const TestWindow::Event& e) { return e.kind == kind && e.detail == 8; });
    };
    EXPECT_TRUE(window.waitFor(
        [](const TestWindow::Event& e) {
            return e.kind == TestWindow::Event::Kind::buttonRelease && e.detail == 8;
        },
        std::chrono::seconds(2)));
    injector.sync();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    (void)window.waitFor([](const TestWindow::Event&) { return false; },
                         std::chrono::milliseconds(200));
    const auto presses = count(TestWindow::Event::Kind::buttonPress);
    const auto releases = count(TestWindow::Event::Kind::buttonRelease);
    EXPECT_EQ(presses, releases) << "a release reached the window without its press";
    EXPECT_EQ(presses, 1);
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByATracer" : "ByASignal"; });

TEST_F(EngineTest, ABusyOrIdleEngineIsLeftAlone) {
    TestWindow window;
    Injector injector;
    std::string error;
    ASSERT_TRUE(window.open(session_->display(), error)) << error;
    ASSERT_TRUE(injector.open(session_->display(), error)) << error;
    ASSERT_TRUE(waitUntil([&] {
        auto [x, y] = window.centre();
        injector.move(x, y);
        injector.sync();
        return window.pointerInside();
    }));
    launchToActive();
    Config next = controller->settings().config();
    // Sixteen chords, paced 100 ms apart: each click keeps the engine typing for 1.6 s.
    next.profiles.at("*").rules["3/Single click"] =
        Action::keys(std::vector<Chord>(16, Chord{0x0B, Chord::control, "test"}));
    controller->settings().setConfig(next);
    controller->engine().refresh();
    ASSERT_TRUE(waitUntil([&] { return controller->engine().access() == S::active; }));

    // Ten seconds of sequences, checked on the way like an open panel would.
    window.clear();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        injector.click(8);
        injector.sync();
        for (int i = 0; i < 17; ++i) {
            waitUntil([] { return false; }, 100);
            if (i % 10 == 0) controller->engine().refresh();
        }
    }
    int keys = 0;
    EXPECT_TRUE(window.waitFor(
        [&](const TestWindow::Event& e) {
            return e.kind == TestWindow::Event::Kind::keyPress && ++keys == 16 * 5;
        },
        std::chrono::seconds(3)))
        << keys << " keys typed";
    EXPECT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(controller->engine().access(), S::active);

    // Idle, looked at all the while: the engine spends nothing.
    const int engine = launcher.started.at(0);
    const auto before = usage(engine);
    waitUntil([] { return false; }, 10000);
    const auto after = usage(engine);
    EXPECT_EQ(after.first, before.first) << "clock ticks spent idle";
    RecordProperty("engine_rss_kb", static_cast<int>(after.second));
#if !defined(__SANITIZE_ADDRESS__) && !defined(VOSTREL_SANITIZED)
    EXPECT_LT(after.second, 20 * 1024);
#endif
    EXPECT_EQ(launcher.started.size(), 1u);
}

}  // namespace
}  // namespace vostrel::testing
