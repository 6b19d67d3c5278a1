// The main program's watchdog on the evdev back end, on real devices: the real controller, the
// real engine (a copy inside this test program's application folder) and a virtual mouse. Run
// by scripts/vm-test.sh in a virtual machine (ctest label vm); skipped where /dev/uinput is
// missing.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/controller/controller.hpp"
#include "app/controller/mouse_link_hosts.hpp"
#include "fake_ports.hpp"
#include "model/action.hpp"
#include "model/config.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "model/trigger.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/desktop/spawn_engine_launcher.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "real_engine.hpp"
#include "uinput_devices.hpp"

namespace vostrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* mouseName = "Vostrel Watchdog Test Mouse";
constexpr const char* clonePhys = "vostrel-mouse/clone";

// This program's child processes: the engines the controller started.
std::set<pid_t> children() {
    std::set<pid_t> found;
    std::error_code ignored;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ignored)) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid = 0; list >> pid;) found.insert(pid);
    }
    return found;
}

class WatchdogOnEvdevTest : public ::testing::Test, protected RealEnginePorts<SpawnEngineLauncher> {
protected:
    // The engine takes its back end from the variable.
    static void SetUpTestSuite() {
        root_ = new fs::path(privateFolders("vm-watchdog"));
        ::setenv("VOSTREL_INPUT", "evdev", 1);
    }
    static void TearDownTestSuite() {
        if (root_) fs::remove_all(*root_);
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override {
        std::string why;
        if (!uinputAvailable(why)) GTEST_SKIP() << why;
        ASSERT_FALSE(root_->empty());
        ASSERT_TRUE(mouse.create(VirtualDevice::mouse(mouseName))) << mouse.error();
        ASSERT_TRUE(bystander.open(mouse.node())) << bystander.error();

        Config stored;
        stored.profiles.at("*").rules = {{ruleKey(3, Trigger::click), Action::preset("Copy")}};
        ASSERT_TRUE(makeController(stored));
    }

    void TearDown() override {
        if (controller) controller->applicationWillTerminate();
        // The controller stops watching the engine it tells to stop: the main program's own
        // end would reap it.
        for (pid_t engine : children())
            EXPECT_TRUE(ended(engine)) << "engine " << engine << " outlived its main program";
        controller.reset();
    }

    // Waits for an engine to hold the mouse: motion goes to its clone, not to the bystander.
    void expectHeld(EventReader& clone) {
        std::string node;
        ASSERT_TRUE(waitUntil(
            [&] { return !(node = eventNode(mouseName, clonePhys, 0ms)).empty(); }, 20000))
            << "no clone of the mouse";
        ASSERT_TRUE(clone.open(node)) << clone.error();
        ASSERT_TRUE(waitUntil(
            [&] {
                return mouse.write({{EV_REL, REL_X, 1}}) && !clone.drain(20ms).empty();
            },
            10000))
            << "the clone passes nothing";
        bystander.drain(0ms);
        ASSERT_TRUE(mouse.write({{EV_REL, REL_Y, 1}}));
        EXPECT_EQ(describe(clone.drain(100ms)), "{REL_Y=1}");
        EXPECT_EQ(describe(bystander.drain(0ms)), "{}");
    }

    static fs::path* root_;
    VirtualDevice mouse;
    EventReader bystander;
};

fs::path* WatchdogOnEvdevTest::root_ = nullptr;

// A stopped engine keeps its grab of the mouse, and the kernel gives everything the mouse does
// to that grab alone: the desktop sees nothing until the engine runs again or is ended. The main
// program sees it stopped and lets it run again; one that does not answer it ends (the kernel
// then drops the grab) and replaces.
TEST_F(WatchdogOnEvdevTest, AStoppedEngineIsWokenOrReplacedAndTheMouseIsFreeWithinTwoSeconds) {
    controller->applicationDidFinishLaunching();
    ASSERT_TRUE(waitUntil(
        [&] { return controller->engine().access() == EngineSupervisor::AccessState::active; },
        20000))
        << controller->engine().accessText().toStdString() << " "
        << controller->window().message().toStdString();
    EventReader clone;
    ASSERT_NO_FATAL_FAILURE(expectHeld(clone));
    const std::set<pid_t> engines = children();
    ASSERT_EQ(engines.size(), 1u);
    const pid_t first = *engines.begin();

    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    const auto stopped = Clock::now();
    // The signal takes effect a moment after kill() returns; an event before that still passes.
    // No event of this thread is handled until the freeze is seen: the watchdog runs here, and
    // its first look would wake the engine before the test saw it stopped.
    bool seen = false;
    for (const auto until = Clock::now() + 1s; !seen && Clock::now() < until;) {
        std::string line;
        std::getline(std::ifstream("/proc/" + std::to_string(first) + "/stat"), line);
        seen = stoppedState(line);
        if (!seen) std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(seen) << "the engine did not stop";
    ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 5}}));
    EXPECT_EQ(describe(bystander.drain(50ms)), "{}") << "the mouse did not freeze";
    EXPECT_EQ(describe(clone.drain(0ms)), "{}");

    // Free once motion reaches the desktop again: through the woken engine's clone, on the mouse
    // itself, or through a new clone.
    EventReader next;
    bool freed = false;
    while (!freed && Clock::now() - stopped < 2s) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 1}}));
        freed = !bystander.drain(10ms).empty() || !clone.drain(0ms).empty();
        if (!freed && next.fd() < 0 && reaped(first)) {
            const std::string node = eventNode(mouseName, clonePhys, 0ms);
            if (!node.empty()) (void)next.open(node);
        }
        if (!freed && next.fd() >= 0) freed = !next.drain(0ms).empty();
    }
    const auto frozen =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped);
    RecordProperty("mouse_frozen_ms", static_cast<int>(frozen.count()));
    std::printf("the mouse was held for %lld ms after the engine stopped\n",
                static_cast<long long>(frozen.count()));
    ASSERT_TRUE(freed) << "the mouse was still held 2 s after the engine stopped";

    // One engine holds the mouse again, and the main program is back to active.
    EventReader holder;
    ASSERT_NO_FATAL_FAILURE(expectHeld(holder));
    EXPECT_TRUE(waitUntil(
        [&] { return controller->engine().access() == EngineSupervisor::AccessState::active; },
        10000));
    EXPECT_EQ(controller->window().message(), "");
    EXPECT_EQ(children().size(), 1u);
}

}  // namespace
}  // namespace vostrel::testing
