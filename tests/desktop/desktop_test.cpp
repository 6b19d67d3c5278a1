/*
 * Runs the desktop adapters against real mechanisms kept private to each test: a umockdev test bed
 * for udev, temporary folders for the autostart entry, child processes made from a copied probe
 * program, and a separate dbus-daemon. Each fixture builds its surroundings in SetUp, and the test
 * then acts from the outside, by sending a device event, a Unix signal or a bus message. Such
 * effects arrive later and partly through Qt's event loop, so tests wait with waitFor, which keeps
 * that loop turning. The rules that need no system at all, such as the device line, the Exec
 * quoting and the process state, are checked on plain values.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <umockdev.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "desktop_probe.hpp"
#include "platform/desktop/autostart_login_item.hpp"
#include "platform/desktop/dbus_file_manager.hpp"
#include "platform/desktop/logind_sleep_wake.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/desktop/spawn_engine_launcher.hpp"
#include "platform/desktop/udev_devices.hpp"
#include "temporary_folder.hpp"

namespace vostrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done` holds, for real events from other processes or the kernel;
// false when they did not come in time.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // time limit.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        // The 20 ms cap keeps a steady stream of events from holding the loop past the deadline.
        // With nothing pending the call returns at once, so conditions outside Qt, such as a
        // file's contents, are polled too.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// ---- mice on udev, under umockdev

class UdevTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* preload = std::getenv("LD_PRELOAD");
        // The skip leaves SetUp before the test bed exists. GoogleTest still calls TearDown then,
        // which is why that checks for null.
        if (!preload || !std::strstr(preload, "libumockdev-preload"))
            GTEST_SKIP() << "needs umockdev-wrapper";
        testbed = umockdev_testbed_new();
    }
    void TearDown() override {
        if (testbed) g_object_unref(testbed);
    }

    // An input device and its event node, as the kernel and udev present a mouse.
    std::string add(const char* name, const char* product, const char* kind,
                    const char* extra = nullptr) {
        // Two lists follow the parent argument, attributes and then properties, each ended by a
        // null pointer. Without a product the attribute list ends at once, so the device has no
        // name at all rather than an empty one. Without `extra` its own null ends the properties
        // early, and the arguments after it are not read.
        gchar* parent =
            product ? umockdev_testbed_add_device(testbed, "input", name, nullptr, "name", product,
                                                  nullptr, "ID_INPUT", "1", kind, "1", extra,
                                                  extra ? "1" : nullptr, nullptr)
                    : umockdev_testbed_add_device(testbed, "input", name, nullptr, nullptr,
                                                  "ID_INPUT", "1", kind, "1", extra,
                                                  extra ? "1" : nullptr, nullptr);
        // Skips the five letters of "input", so "input5" gets the node "event5"; names passed in
        // must have that form.
        const std::string event = std::string("event") + (name + 5);
        // The node carries the mouse property as well, yet must not count as a second mouse: one
        // call of add has to give a bare name, without "+ 1". The returned paths belong to the
        // caller, hence the g_free calls.
        gchar* node = umockdev_testbed_add_device(testbed, "input", event.c_str(), parent, nullptr,
                                                  "ID_INPUT", "1", kind, "1", nullptr);
        g_free(node);
        std::string path = parent;
        g_free(parent);
        return path;
    }

    std::string line(UdevDevices& devices) {
        std::string reported = "(none)";
        // The handler writes to a local, so the report has to come during read itself; "(none)"
        // comes back if there was none.
        devices.setChanged([&](const std::string& text) { reported = text; });
        devices.read();
        return reported;
    }

    UMockdevTestbed* testbed = nullptr;
};

TEST_F(UdevTest, OneMouseIsNamed) {
    add("input5", "Wireless Mouse", "ID_INPUT_MOUSE");
    UdevDevices devices;
    EXPECT_EQ(line(devices), "Wireless Mouse");
}

TEST_F(UdevTest, SeveralMiceGiveTheFirstNameAndACount) {
    // Added out of alphabetical order on purpose: the line names A, not the first device added,
    // and counts the other two.
    add("input5", "B", "ID_INPUT_MOUSE");
    add("input6", "A", "ID_INPUT_MOUSE");
    add("input7", "C", "ID_INPUT_MOUSE");
    UdevDevices devices;
    EXPECT_EQ(line(devices), "A + 2");
}

TEST_F(UdevTest, TwoOfTheSameNameCountTwice) {
    add("input5", "A", "ID_INPUT_MOUSE");
    add("input6", "A", "ID_INPUT_MOUSE");
    // Equal names are not merged: two devices give the name once and one more in the count.
    UdevDevices devices;
    EXPECT_EQ(line(devices), "A + 1");
}

TEST_F(UdevTest, MiceWithoutNames) {
    add("input5", nullptr, "ID_INPUT_MOUSE");
    add("input6", nullptr, "ID_INPUT_MOUSE");
    UdevDevices devices;
    // Without any name there is no count either: two such mice read the same as one.
    EXPECT_EQ(line(devices), "Mouse connected");
}

TEST_F(UdevTest, TouchpadsAndKeyboardsAreNoMice) {
    // This touchpad has the mouse property too, so that property alone must not make a device a
    // mouse.
    add("input5", "Touchpad", "ID_INPUT_MOUSE", "ID_INPUT_TOUCHPAD");
    add("input6", "Keyboard", "ID_INPUT_KEYBOARD");
    UdevDevices devices;
    EXPECT_EQ(line(devices), "No HID mouse detected");
    // The same object is read again, with no start and no event handling, so read has to list the
    // devices afresh each time.
    add("input7", "Wireless Mouse", "ID_INPUT_MOUSE");
    EXPECT_EQ(line(devices), "Wireless Mouse");
}

TEST_F(UdevTest, TheEvdevBackEndsOwnDevicesAreNoMice) {
    add("input5", "Wireless Mouse", "ID_INPUT_MOUSE");
    // Its clone of that mouse keeps the name; the physical path tells it apart.
    gchar* clone = umockdev_testbed_add_device(
        testbed, "input", "input6", nullptr, "name", "Wireless Mouse", "phys",
        "vostrel-mouse/clone", nullptr, "ID_INPUT", "1", "ID_INPUT_MOUSE", "1", nullptr);
    g_free(clone);
    UdevDevices devices;
    // Had the clone been counted, the line would be "Wireless Mouse + 1".
    EXPECT_EQ(line(devices), "Wireless Mouse");
}

TEST_F(UdevTest, ArrivalAndRemovalAreReported) {
    UdevDevices devices;
    std::vector<std::string> lines;
    devices.setChanged([&](const std::string& text) { lines.push_back(text); });
    devices.start();
    // No event has been processed yet, so start must report the present state itself. This first
    // entry also makes lines.back() valid below.
    ASSERT_EQ(lines, std::vector<std::string>{"No HID mouse detected"});

    const std::string mouse = add("input5", "Wireless Mouse", "ID_INPUT_MOUSE");
    umockdev_testbed_uevent(testbed, mouse.c_str(), "add");
    // Each event means one full read; the test bed may deliver an event more than once.
    ASSERT_TRUE(waitFor([&] { return lines.back() == "Wireless Mouse"; }));

    // Both calls come before the event loop runs again, so a read made from the loop no longer
    // finds the mouse.
    umockdev_testbed_uevent(testbed, mouse.c_str(), "remove");
    umockdev_testbed_remove_device(testbed, mouse.c_str());
    ASSERT_TRUE(waitFor([&] { return lines.back() == "No HID mouse detected"; }));

    // Stopped while `lines` still exists: it is declared after `devices` and therefore destroyed
    // first.
    devices.stop();
}

TEST(DeviceLine, FollowsItsTable) {
    using Names = std::vector<std::optional<std::string>>;
    EXPECT_EQ(deviceLine({}), "No HID mouse detected");
    EXPECT_EQ(deviceLine(Names{std::nullopt}), "Mouse connected");
    EXPECT_EQ(deviceLine(Names{"Wireless Mouse"}), "Wireless Mouse");
    // A device without a name is left out of the count as soon as another has one: four devices,
    // three of them named, give A and two more.
    EXPECT_EQ(deviceLine(Names{"B", std::nullopt, "A", "C"}), "A + 2");
    EXPECT_EQ(deviceLine(Names{"A", "A"}), "A + 1");
}

// ---- the login item as an autostart entry

TEST(AutostartLoginItem, EnablesWritesAndDisablesTheEntry) {
    TemporaryFolder home;
    AutostartLoginItem item("/opt/Vostrel.app/Contents/MacOS/Vostrel", home.path());
    EXPECT_EQ(item.entry(), home.path() / "autostart/local.vostrel.Vostrel.desktop");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // The test makes no autostart folder of its own, so enabling has to cope without one.
    EXPECT_EQ(item.enable(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    std::ifstream in(item.entry());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/Vostrel.app/Contents/MacOS/Vostrel\" --at-login\n"),
              std::string::npos);
    EXPECT_EQ(item.disable(), std::nullopt);
    EXPECT_FALSE(fs::exists(item.entry()));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // Disabling what is already off succeeds as well.
    EXPECT_EQ(item.disable(), std::nullopt);
}

// An entry that older versions wrote is brought to today's command line when the program
// starts; what the user switched off or never switched on stays as it is.
TEST(AutostartLoginItem, AnOlderEntryIsRewrittenAtStart) {
    const std::string today = "Exec=\"/usr/bin/vostrel\" --at-login";
    struct Case {
        const char* name;
        std::optional<std::string> before;  // nothing: no entry
        bool rewritten;
        // For a rewritten entry this is one line that the new text must contain; for the others it
        // is the entire text, which must stay unchanged to the byte.
        std::optional<std::string> after;
    };
    // The switched-off row also has the old command line, which shows that Hidden=true wins over
    // the need to rewrite.
    const std::vector<Case> cases{
        {"old form", "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/vostrel\"\n", true, today},
        {"moved program", "[Desktop Entry]\nExec=\"/opt/old/Vostrel\" --at-login\n", true, today},
        {"today's form", "[Desktop Entry]\nName=Mine\n" + today + "\n", false,
         "[Desktop Entry]\nName=Mine\n" + today + "\n"},
        {"switched off", "[Desktop Entry]\nExec=\"/usr/bin/vostrel\"\nHidden=true\n", false,
         "[Desktop Entry]\nExec=\"/usr/bin/vostrel\"\nHidden=true\n"},
        {"no entry", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder home;
        AutostartLoginItem item("/usr/bin/vostrel", home.path());
        if (c.before) {
            fs::create_directories(item.entry().parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before update reads it.
            std::ofstream(item.entry()) << *c.before;
        }
        EXPECT_EQ(item.update(), c.rewritten);
        if (!c.after) {
            EXPECT_FALSE(fs::exists(item.entry()));
            continue;
        }
        std::ifstream in(item.entry());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // The line breaks on both sides demand the complete line, so an Exec line with anything
        // added before or after would not pass.
        if (c.rewritten)
            EXPECT_NE(text.find("\n" + *c.after + "\n"), std::string::npos) << text;
        else
            EXPECT_EQ(text, *c.after);
    }
}

TEST(AutostartLoginItem, AHiddenEntryIsNotEnabled) {
    TemporaryFolder home;
    AutostartLoginItem item("/usr/bin/vostrel", home.path());
    fs::create_directories(item.entry().parent_path());
    // Spaces around the equals sign must not hide the setting from the reader.
    std::ofstream(item.entry()) << "[Desktop Entry]\nType=Application\nHidden = true\n";
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // Opening the stream again replaces the old text. Only the key in the [Desktop Entry] group
    // counts: the true in [Other] is ignored.
    std::ofstream(item.entry()) << "[Other]\nHidden=true\n[Desktop Entry]\nHidden=false\n";
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
}

TEST(AutostartLoginItem, AFailureIsDescribed) {
    TemporaryFolder home;
    // A regular file where the folder belongs makes enabling fail whatever the user's permissions
    // are.
    std::ofstream(home.path() / "autostart") << "not a folder";
    AutostartLoginItem item("/usr/bin/vostrel", home.path());
    const auto failure = item.enable();
    ASSERT_TRUE(failure);
    // Only the start of the text is fixed: rfind from position 0 can match nowhere else.
    EXPECT_EQ(failure->rfind("Could not ", 0), 0u) << *failure;
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST(AutostartLoginItem, ExecQuotesEveryReservedCharacter) {
    // Two layers of escaping add up. Inside the quotes a dollar sign, backtick, quote or backslash
    // gets a backslash, and then each backslash is doubled because the value is a desktop-file
    // string. So $ becomes \\$, and a single backslash ends as four. A percent sign is doubled
    // since it would start a field code, while a space needs only the quotes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/vostrel", R"("/usr/bin/vostrel")"},
        {"/home/a b/Vostrel", R"("/home/a b/Vostrel")"},
        {"/x/$HOME`id`", R"("/x/\\$HOME\\`id\\`")"},
        {"/x/\"q\"", R"("/x/\\"q\\"")"},
        {"/x/back\\slash", R"("/x/back\\\\slash")"},
        {"/x/100%", R"("/x/100%%")"}};
    for (const auto& [path, exec] : cases) EXPECT_EQ(desktopExec(path), exec) << path;
}

// ---- starting and watching the engine program

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundle = folder.path() / "Probe.app";
        fs::create_directories(bundle / "Contents/MacOS");
        // The launcher is given only the bundle's path, so the program must lie where it looks:
        // Probe.app holds Contents/MacOS/Probe.
        fs::copy_file(probeExecutable, bundle / "Contents/MacOS/Probe");
        output = (folder.path() / "probe.txt").string();
    }

    EngineLauncher::Outcome launch(const std::vector<std::string>& arguments,
                                   std::optional<std::string> broker = std::nullopt) {
        EngineLauncher::Outcome outcome;
        int calls = 0;
        // Stands for the search for an installed broker: it must be asked about the very bundle
        // being launched, and an empty answer leaves the bundle's own executable to be started.
        SpawnEngineLauncher launcher([&](const std::string& of) {
            EXPECT_EQ(of, bundle.string());
            return broker;
        });
        launcher.launch(bundle.string(), arguments, [&](EngineLauncher::Outcome o) {
            outcome = std::move(o);
            ++calls;
        });
        // The outcome has to be delivered exactly once and before launch returns, as no event loop
        // runs in between and the handler refers to locals.
        EXPECT_EQ(calls, 1);
        return outcome;
    }

    // Gives no lines while the file does not exist, and may catch it half written. Callers
    // therefore reap the process first or wait for the line "done".
    std::vector<std::string> report() const {
        std::ifstream in(output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Blocks until the child has ended, after which its report is complete. It would never return
    // for a probe started with "wait" that nobody kills.
    static void reap(int pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    TemporaryFolder folder;
    fs::path bundle;
    std::string output;
};

TEST_F(LauncherTest, StartsTheBundlesExecutableInItsOwnSession) {
    // A descriptor this process forgot to mark close-on-exec still stays behind.
    const int leaked = ::open("/dev/null", O_RDONLY);
    const auto outcome = launch({output, "two words", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"});
    ::close(leaked);
    ASSERT_TRUE(outcome.process);
    EXPECT_EQ(outcome.error, std::nullopt);
    reap(*outcome.process);
    // Comparing the entire list also checks what is absent: a descriptor passed on would add an
    // "inherited" line. "two words" arriving as one argument shows that no shell splits it.
    EXPECT_EQ(report(),
              (std::vector<std::string>{"arg " + output, "arg two words",
                                        "arg E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                                        "session-leader yes", "stdin /dev/null", "done"}));
}

TEST_F(LauncherTest, AnInstalledBrokerIsStartedInsteadWithTheSameArguments) {
    const fs::path broker = folder.path() / "vostrel-input";
    // The script takes the first argument as its output file and writes the rest after "broker",
    // so the report shows which program ran and that the arguments kept their order.
    std::ofstream(broker) << "#!/bin/sh\nout=$1; shift\necho \"broker $*\" > \"$out\"\n";
    fs::permissions(broker, fs::perms::owner_all);
    const auto outcome = launch({output, "--vostrel", "42"}, broker.string());
    ASSERT_TRUE(outcome.process);
    reap(*outcome.process);
    EXPECT_EQ(report(), (std::vector<std::string>{"broker --vostrel 42"}));
}

TEST(InstalledBroker, OnlyRootsFileInGroupInputWithMode2755) {
    const gid_t input = 105;
    // Builds the file status by hand, so the rule is tested without root rights or a real group of
    // that number.
    auto status = [](uid_t owner, gid_t group, mode_t mode) {
        struct stat entry {};
        entry.st_uid = owner;
        entry.st_gid = group;
        entry.st_mode = mode;
        return entry;
    };
    // Mode 02755 is set-group-ID with writing for the owner only. Each refusal below changes a
    // single thing: the set-group-ID bit is missing, the group differs, the owner differs, the
    // group may write, set-user-ID is added, or it is a directory.
    EXPECT_TRUE(broker::installedAsBroker(status(0, input, S_IFREG | 02755), input));
    EXPECT_FALSE(broker::installedAsBroker(status(0, input, S_IFREG | 0755), input));
    EXPECT_FALSE(broker::installedAsBroker(status(0, 0, S_IFREG | 02755), input));
    EXPECT_FALSE(broker::installedAsBroker(status(1000, input, S_IFREG | 02755), input));
    EXPECT_FALSE(broker::installedAsBroker(status(0, input, S_IFREG | 02775), input));
    EXPECT_FALSE(broker::installedAsBroker(status(0, input, S_IFREG | 06755), input));
    EXPECT_FALSE(broker::installedAsBroker(status(0, input, S_IFDIR | 02755), input));
    EXPECT_EQ(broker::brokerBeside("/usr/lib/vostrel/Vostrel.app/Contents/Helpers/Vostrel Mouse.app"),
              "/usr/lib/vostrel/Vostrel.app/Contents/Helpers/vostrel-input");
    // A trailing slash must not move the result into the bundle: the broker still lies beside it.
    EXPECT_EQ(broker::brokerBeside("/opt/V.app/Contents/Helpers/Vostrel Mouse.app/"),
              "/opt/V.app/Contents/Helpers/vostrel-input");
}

TEST_F(LauncherTest, AMissingExecutableIsDescribed) {
    fs::remove(bundle / "Contents/MacOS/Probe");
    const auto outcome = launch({output});
    EXPECT_EQ(outcome.process, std::nullopt);
    EXPECT_EQ(outcome.error, "Vostrel Mouse could not be started: No such file or directory.");
}

TEST_F(LauncherTest, TheExitOfAStartedProcessIsWatchedAndReaped) {
    const auto outcome = launch({output, "wait"});
    ASSERT_TRUE(outcome.process);
    const int pid = *outcome.process;
    // Waits until the probe is up and has written everything, because it is killed below while it
    // pauses.
    ASSERT_TRUE(waitFor([&] {
        const auto lines = report();
        return !lines.empty() && lines.back() == "done";
    }));

    PidfdProcessWatch watch;
    int cancelledCalls = 0;
    int calls = 0;
    auto cancelled = watch.watch(pid, [&] { ++cancelledCalls; });
    ASSERT_TRUE(cancelled);
    // The cancelled watch must stay silent at the exit without disturbing the second watch on the
    // same process.
    cancelled->cancel();
    // Declared before it is assigned because the callback resets it, so a handle must bear being
    // destroyed from inside its own callback.
    std::unique_ptr<ProcessWatch::Handle> handle;
    handle = watch.watch(pid, [&] {
        ++calls;
        handle.reset();  // the usual reaction: the watch goes with the engine
    });
    ASSERT_TRUE(handle);
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    // One more turn of the loop gives a mistaken second call the chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cancelledCalls, 0);
    // Reaped by the watch: no zombie is left.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    // ECHILD means the child was already collected. A zombie would have returned its process
    // number, and a running child 0.
    EXPECT_EQ(errno, ECHILD);
    // A process that is gone cannot be watched.
    EXPECT_EQ(watch.watch(pid, [] {}), nullptr);
}

TEST_F(LauncherTest, TheWatchSeesAStopAndKillsThroughTheDescriptor) {
    const auto outcome = launch({output, "wait"});
    ASSERT_TRUE(outcome.process);
    const int pid = *outcome.process;
    PidfdProcessWatch watch;
    bool exited = false;
    auto handle = watch.watch(pid, [&] { exited = true; });
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->stopped());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // A signal takes effect some time after kill returns, so the state is polled rather than read
    // once.
    ASSERT_TRUE(waitFor([&] { return handle->stopped(); }));
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(waitFor([&] { return !handle->stopped(); }));
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // The process must really be stopped again before the kill, or the next step would only show
    // that a running one can be killed.
    ASSERT_TRUE(waitFor([&] { return handle->stopped(); }));
    handle->kill();  // a stopped process too
    ASSERT_TRUE(waitFor([&] { return exited; }));
    EXPECT_FALSE(handle->stopped());
}

TEST(StoppedState, ReadsTheStateAfterTheName) {
    // The state is the letter after the last closing parenthesis, since a name may contain
    // parentheses itself: in "42 (a) T) S 1" the first one would lead to T, the last leads to S. T
    // is a stop by signal and t a stop under a tracer; both count. Text that ends before the state
    // gives false.
    EXPECT_TRUE(stoppedState("42 (Vostrel Mouse) T 1 2 3"));
    EXPECT_TRUE(stoppedState("42 (gdb) t 1"));
    EXPECT_FALSE(stoppedState("42 (a) T) S 1"));  // a name that ends in ") T"
    EXPECT_FALSE(stoppedState("42 (a (T) b) S 1"));
    EXPECT_FALSE(stoppedState("42 (Vostrel Mouse) S 1"));
    EXPECT_FALSE(stoppedState("42 (Vostrel Mouse) Z 1"));
    EXPECT_FALSE(stoppedState("42 (x)"));
    EXPECT_FALSE(stoppedState(""));
}

// ---- sleep and wake, and the file manager, over a private bus

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without forking, the daemon stays the direct child that TearDown can end. Its address is
        // known only once it runs, so it is read from its output.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    void TearDown() override {
        // Qt keeps connections by name for the entire process. If these stayed, the next test
        // asking for "listener" would get the connection to a daemon that has ended.
        QDBusConnection::disconnectFromBus("listener");
        QDBusConnection::disconnectFromBus("service");
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    QProcess daemon;
    QString address;
};

TEST_F(BusTest, PrepareForSleepBecomesSleepAndWake) {
    LogindSleepWake power(QDBusConnection::connectToBus(address, "listener"));
    std::vector<std::string> heard;
    power.setHandlers([&] { heard.push_back("sleep"); }, [&] { heard.push_back("wake"); });
    power.start();

    // The service takes its name only after start, so listening must not depend on the sender
    // being there already.
    QDBusConnection service = QDBusConnection::connectToBus(address, "service");
    ASSERT_TRUE(service.registerService("org.freedesktop.login1"));
    // True is sent before the system sleeps and false after it wakes.
    for (bool going : {true, false}) {
        auto signal = QDBusMessage::createSignal(
            "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << going;
        ASSERT_TRUE(service.send(signal));
        // The count is captured after sending but before the loop runs, so this signal cannot be
        // in it yet. Waiting for each one in turn keeps the two apart.
        ASSERT_TRUE(waitFor([&, n = heard.size()] { return heard.size() == n + 1; }));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"sleep", "wake"}));
}

TEST(SleepWake, WithoutABusNothingIsReported) {
    LogindSleepWake power(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "absent"));
    bool heard = false;
    power.setHandlers([&] { heard = true; }, [&] { heard = true; });
    // Starting and stopping must both get by with a connection that never came about.
    power.start();
    power.stop();
    EXPECT_FALSE(heard);
    QDBusConnection::disconnectFromBus("absent");
}

TEST_F(BusTest, RevealAsksTheFileManagerToShowTheItem) {
    QDBusConnection service = QDBusConnection::connectToBus(address, "service");
    RecordingFileManager recorder;
    // The object is exported before the name is taken, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &recorder,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

    // A second connection makes the request travel through the daemon, as it would between two
    // programs.
    DbusFileManager manager(QDBusConnection::connectToBus(address, "listener"));
    manager.reveal("/opt/Vostrel.app/Contents/Helpers/Vostrel Mouse.app");
    // The recorder lives in this thread, so the request reaches it only while the loop runs. The
    // plain path must arrive as a file URI, with its space written as %20.
    ASSERT_TRUE(waitFor([&] { return !recorder.items.isEmpty(); }));
    EXPECT_EQ(recorder.items,
              QStringList{"file:///opt/Vostrel.app/Contents/Helpers/Vostrel%20Mouse.app"});
}

}  // namespace
}  // namespace vostrel::testing
