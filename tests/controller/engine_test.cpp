// The real controller and the real engine over real pipes, under Xvfb with openbox: this test
// program is the main program of a test application folder with a copy of the engine inside.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/controller/controller.hpp"
#include "app/controller/mouse_link_hosts.hpp"
#include "app/controller/termination.hpp"
#include "fakes.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "pipe_flood.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/desktop/spawn_engine_launcher.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "platform/runtime/uuid.hpp"
#include "test_window.hpp"
#include "x11_session.hpp"

namespace vostrel::testing {
namespace {

namespace fs = std::filesystem;
using S = Controller::AccessState;

// Runs the event loop until `done` holds; these are real events from another process.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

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

// This program's application folder: its executable sits in <folder>/Contents/MacOS.
fs::path ownBundle() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path();
}

// Waits for an engine process to end and reaps it; false if it still runs.
bool ended(int pid) {
    return waitUntil([pid] {
        const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        return result == pid || (result < 0 && errno == ECHILD);
    });
}

class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new X11Session;
        ASSERT_TRUE(session_->start()) << session_->error();
        session_->exportDisplay();
        std::string pattern = (fs::temp_directory_path() / "controller-engine-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = new fs::path(pattern);
        // Both programs derive their folders from these, so the test keeps its own.
        fs::create_directory(*root_ / "runtime");
        fs::permissions(*root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (*root_ / "runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (*root_ / "config").c_str(), 1);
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
        Config stored;
        stored.setup = true;
        ASSERT_TRUE(preferences.set(Store::settingsKey, encode(stored).value()).ok());
        controller = std::make_unique<Controller>(
            ControllerPorts{scheduler, preferences, links, launcher, processes, devices, workspace,
                            power, loginItem, dock, accessibility, dialogs, fileManager,
                            ownBundle().string(), static_cast<int>(::getpid())},
            Store::load(preferences));
    }

    void TearDown() override {
        if (controller) controller->applicationWillTerminate();
        for (int pid : launcher.started) EXPECT_TRUE(ended(pid)) << pid;
        controller.reset();
    }

    void launchToActive() {
        controller->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return controller->access() == S::active; }))
            << controller->accessText().toStdString() << " " << controller->message().toStdString();
    }

    static std::vector<fs::path> linkFolders() {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(*root_ / "runtime"))
            folders.push_back(entry.path());
        return folders;
    }

    static X11Session* session_;
    static fs::path* root_;

    QtScheduler scheduler;
    Journal journal;
    FilePreferences preferences{FilePreferences::defaultFolder()};
    MouseLinkHosts links{scheduler};
    RecordingLauncher launcher;
    PidfdProcessWatch processes;
    FakeDevices devices{journal};
    FakeWorkspace workspace{journal};
    FakeSleepWake power{journal};
    FakeLoginItem loginItem{journal};
    FakeDock dock{journal};
    FakeAccessibility accessibility{journal};
    FakeDialogs dialogs{journal};
    FakeFileManager fileManager{journal};
    std::unique_ptr<Controller> controller;
};

X11Session* EngineTest::session_ = nullptr;
fs::path* EngineTest::root_ = nullptr;

TEST_F(EngineTest, StartsTheEngineInAFreshLinkFolderAndReachesActive) {
    launchToActive();
    ASSERT_EQ(launcher.started.size(), 1u);
    const fs::path folder = controller->linkFolder();
    EXPECT_EQ(folder.parent_path(), *root_ / "runtime");
    EXPECT_TRUE(Uuid::parse(folder.filename().string()));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(linkFolders(), std::vector<fs::path>{folder});
    EXPECT_EQ(controller->message(), "");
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

    Config next = controller->config();
    next.profiles.at("*").rules["3/Single click"] = Action::disabled();
    controller->setConfig(next);
    // The engine reads the configuration before it takes the next message; once it reports a
    // press, which it does only after being told the window shows, it has the new mapping.
    QSignalSpy pressed(controller.get(), &Controller::pressedChanged);
    controller->setShowing(true);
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
    EXPECT_TRUE(waitUntil([&] { return controller->seen().contains(3); }));
}

TEST_F(EngineTest, AnEngineThatDiesIsReportedAndCheckAgainStartsANewOne) {
    launchToActive();
    const fs::path first = controller->linkFolder();
    ASSERT_EQ(::kill(launcher.started.at(0), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return controller->access() == S::offline; }));
    EXPECT_EQ(controller->message(), "Vostrel Mouse stopped. Click Check Again to restart it.");
    EXPECT_FALSE(controller->linked());
    EXPECT_FALSE(fs::exists(first));

    controller->checkAgain();
    ASSERT_TRUE(waitUntil([&] { return controller->access() == S::active; }));
    ASSERT_EQ(launcher.started.size(), 2u);
    const fs::path second = controller->linkFolder();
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
        controller->setShowing(true);
        ASSERT_TRUE(pressReported());
    }

    // A click of the first thumb button (X button 8) comes back from the engine in time.
    bool pressReported() {
        QSignalSpy pressed(controller.get(), &Controller::pressedChanged);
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
    ASSERT_TRUE(flood(fs::path(controller->linkFolder()) / "control", R"({"settings":{}})"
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
    ASSERT_TRUE(flood(fs::path(controller->linkFolder()) / "status", buttons));
    EXPECT_LT(peakResidentBytes(::getpid()), before + (32u << 20));
    EXPECT_LE(controller->seen().size(), 256);
    EXPECT_TRUE(pressReported());

    // SIGTERM during a flood ends the event loop at once.
    const auto termination = installTermination(*QCoreApplication::instance(), *controller);
    ASSERT_TRUE(termination);
    const pid_t flooder =
        floodPipe(fs::path(controller->linkFolder()) / "status", buttons, 64u << 20);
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

}  // namespace
}  // namespace vostrel::testing
