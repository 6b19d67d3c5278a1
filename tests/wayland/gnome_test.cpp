// The GNOME Shell tracker and its extension against GNOME Shell 43, headless, with a private
// session bus and a private system bus (the shell ends at start without one).

#include "platform/wayland/gnome_tracker.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "compositor.hpp"
#include "desktop_rig.hpp"
#include "spin.hpp"

namespace vostrel::wayland {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::spinFor;
using testing::spinUntil;

using testing::flower;
using testing::window;

// Takes the digits before the first dot in the printed text, so "GNOME Shell 43.9" gives 43. Gives
// 0 when the command fails or prints no number followed by a dot.
int shellVersion() {
    auto text = testing::output({"gnome-shell", "--version"}, {});
    std::smatch match;
    // The match points into the characters of text, so the string is held in a named local until
    // stoi has read the digits.
    if (!text || !std::regex_search(*text, match, std::regex("([0-9]+)\\."))) return 0;
    return std::stoi(match[1]);
}

class GnomeTest : public ::testing::Test {
protected:
    // Brings up two buses, the shell and a connection to it, in the order they depend on each
    // other. A skip inside it returns from this method only, so each test asks IsSkipped() before
    // going on.
    void startShell(bool enableExtension) {
        for (const char* program : {"gnome-shell", "dbus-daemon", "weston-flower"})
            if (!testing::installed(program)) GTEST_SKIP() << program << " is not installed";
        const auto folder = runtime_.path();
        const auto system = folder / "system-bus";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // dbus-daemon reads the file.
        std::ofstream(folder / "system.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type><listen>unix:path="
            << system.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n";
        // With --nofork the daemon stays in the process that Child started, so stop() ends the
        // daemon itself and not a parent that has already left.
        ASSERT_TRUE(systemBus_.start(
            {"dbus-daemon", "--config-file=" + (folder / "system.conf").string(), "--nofork"}, {}));
        const std::string session = "unix:path=" + (folder / "session-bus").string();
        ASSERT_TRUE(sessionBus_.start(
            {"dbus-daemon", "--session", "--nofork", "--address=" + session}, {}));
        // start() does not wait for a daemon to listen. Both sockets must be there before the
        // shell and the test's own connection use them.
        ASSERT_TRUE(testing::waitForSocket(folder, "system-bus"));
        ASSERT_TRUE(testing::waitForSocket(folder, "session-bus"));

        extensions_ = folder / "data" / "gnome-shell" / "extensions";
        // Installed before the shell starts, because the shell looks for extensions as it comes
        // up. The folder is the one it derives from XDG_DATA_HOME, set to "data" below.
        ASSERT_TRUE(
            GnomeTracker::install(QString::fromStdString(extensions_.string()), shellVersion()));
        std::filesystem::create_directories(folder / "config" / "glib-2.0" / "settings");
        std::filesystem::create_directories(folder / "home");
        // GSettings' keyfile backend reads this path under XDG_CONFIG_HOME, so the user's own
        // settings stay out of the test. The empty list is written "@as []" because a bare [] has
        // no element type in GVariant text.
        std::ofstream(folder / "config" / "glib-2.0" / "settings" / "keyfile")
            << "[org/gnome/shell]\nenabled-extensions="
            << (enableExtension ? "['vostrel-focus@local.vostrel']" : "@as []")
            << "\ndisable-user-extensions=false\n";
        // Used for the shell and again by client(). WAYLAND_DISPLAY must equal the name given to
        // --wayland-display, or the clients would not find this shell.
        environment_ = {{"XDG_RUNTIME_DIR", folder},
                        {"HOME", folder / "home"},
                        {"XDG_CONFIG_HOME", folder / "config"},
                        {"XDG_DATA_HOME", folder / "data"},
                        {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                        {"GSETTINGS_BACKEND", "keyfile"},
                        {"XDG_SESSION_TYPE", "wayland"},
                        {"XDG_CURRENT_DESKTOP", "GNOME"},
                        {"DBUS_SESSION_BUS_ADDRESS", session},
                        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + system.string()},
                        {"WAYLAND_DISPLAY", "gnome-test"},
                        {"QT_QPA_PLATFORM", "wayland"},
                        {"DISPLAY", ""}};
        ASSERT_TRUE(shell_.start({"gnome-shell", "--headless", "--wayland", "--no-x11",
                                  "--wayland-display=gnome-test", "--virtual-monitor", "1280x800"},
                                 environment_, false, (folder / "shell.log").string()));
        // Qt keeps connections by name for the whole process and hands back the existing one for a
        // name in use. The counter gives each test its own: gnome-test-1, then gnome-test-2.
        connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(session), QStringLiteral("gnome-test-%1").arg(++round_)));
        ASSERT_TRUE(connection_->isConnected());
        // The shell starts in the overview, where no window takes focus, and shows it again
        // when its start-up animation ends.
        ASSERT_TRUE(spinUntil([&] { return leaveOverview(); }, 15s))
            << "GNOME Shell did not come up";
        spinFor(2000ms);
        ASSERT_TRUE(leaveOverview());
    }

    // Sets the shell's OverviewActive property to false with a blocking call. An error, such as
    // nobody owning the bus name yet, gives false, so startShell() can repeat it until the shell
    // answers.
    bool leaveOverview() {
        auto set = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        // Properties.Set takes a variant as its third argument. The QDBusVariant keeps that
        // wrapping; a bare bool would be sent as a plain boolean and the signature would not
        // match.
        set.setArguments({QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"),
                          QVariant::fromValue(QDBusVariant(false))});
        return connection_->call(set).type() == QDBusMessage::ReplyMessage;
    }

    // Also runs after a skip or a failed start, when connection_ may still be null. The shell goes
    // before the buses it depends on, and the connection's name is then released from Qt's
    // registry.
    void TearDown() override {
        shell_.stop();
        sessionBus_.stop();
        systemBus_.stop();
        if (connection_) QDBusConnection::disconnectFromBus(connection_->name());
    }

    // Returns a value, so it uses EXPECT: ASSERT needs a void function. The caller must keep the
    // Child, since its destructor ends the client.
    Child client(const std::vector<std::string>& argv) {
        Child child;
        EXPECT_TRUE(child.start(argv, environment_));
        return child;
    }

    // The handler is set before start(), so the first report is not missed. It holds a raw pointer
    // because the owning one goes to the caller; handler and tracker end together.
    std::unique_ptr<GnomeTracker> track() {
        auto tracker = std::make_unique<GnomeTracker>(
            *connection_, [](const std::string& id) { return id; },
            QString::fromStdString(extensions_.string()));
        tracker->activated = [this, t = tracker.get()] {
            seen_.push_back(t->frontmost().value_or("(none)"));
        };
        tracker->start();
        return tracker;
    }

    static inline int round_ = 0;
    // Declared first and so destroyed last, after the processes whose sockets and log lie in this
    // folder.
    testing::RuntimeFolder runtime_;
    std::filesystem::path extensions_;
    std::map<std::string, std::string> environment_;
    Child systemBus_, sessionBus_, shell_;
    std::unique_ptr<QDBusConnection> connection_;
    std::vector<std::string> seen_;
};

TEST_F(GnomeTest, ReportsEachClientInTurnAsItTakesFocus) {
    startShell(true);
    if (IsSkipped()) return;
    auto tracker = track();
    Child a = client({"weston-flower"});
    // The waits accept more entries than asked for, so an unwanted report does not stop them; the
    // exact comparison at the end finds it. The pauses between steps give such reports time to
    // arrive.
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 1; })) << tracker->problem();
    spinFor(1000ms);
    Child b = client({VOSTREL_WAYLAND_WINDOW, window});
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 2; }));
    // Vostrel's own window takes the focus and gives it back: no change is told.
    Child own = client({VOSTREL_WAYLAND_WINDOW, "local.vostrel.Vostrel"});
    // There is no event to wait for here, as the right result is that nothing is reported. A
    // report of this window would stand as an extra entry in seen_.
    spinFor(1500ms);
    own.stop();
    spinFor(500ms);
    // Ending the window in front hands the focus back to the flower, which makes the third entry.
    b.stop();
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 3; }));
    spinFor(1000ms);
    Child c = client({VOSTREL_WAYLAND_WINDOW, window});
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 4; }));
    spinFor(300ms);
    const std::vector<std::string> expected{flower, window, flower, window};
    EXPECT_EQ(seen_, expected);
    EXPECT_EQ(tracker->problem(), "");
}

TEST_F(GnomeTest, SaysHowToEnableTheExtensionWhenItIsOff) {
    startShell(false);
    if (IsSkipped()) return;
    auto tracker = track();
    // The tracker learns that the extension is off only while the event loop runs, so the reason
    // is awaited and not read at once.
    ASSERT_TRUE(spinUntil([&] { return tracker->problem() != ""; }));
    EXPECT_NE(tracker->problem().find("gnome-extensions enable vostrel-focus@local.vostrel"),
              std::string::npos)
        << tracker->problem();
    EXPECT_EQ(tracker->frontmost(), std::nullopt);
}

// The executor's presets through the extension's Perform method.
TEST_F(GnomeTest, PresetsGoThroughTheExtension) {
    startShell(true);
    if (IsSkipped()) return;
    testing::DesktopRig rig(std::make_unique<GnomeTracker>(
        *connection_, [](const std::string& id) { return id; },
        QString::fromStdString(extensions_.string())));
    Child a = client({"weston-flower"});
    ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == flower; }))
        << rig.tracker().problem();
    spinFor(1000ms);
    Child b = client({VOSTREL_WAYLAND_WINDOW, window});
    ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == window; }));

    // GNOME's desktops are made as needed: an empty one follows the last that has a window,
    // and none is before the first. Each switch is told back.
    int changes = 0;
    // Set after both windows have taken focus, so only the switches asked for below are counted.
    rig.tracker().desktopChanged = [&] { ++changes; };
    EXPECT_EQ(rig.refusal("Previous desktop"), Executor::noDesktopShortcut);
    rig.errors.clear();
    rig.run("Next desktop");
    EXPECT_TRUE(spinUntil([&] { return changes == 1; }));
    // The desktop now shown is the empty last one, so there is none after it and the same preset
    // that just worked is refused.
    EXPECT_EQ(rig.refusal("Next desktop"), Executor::noDesktopShortcut);
    // refusal() leaves its message in errors. Emptied here, the list checked below holds only what
    // this last switch reports.
    rig.errors.clear();
    rig.run("Previous desktop");
    EXPECT_TRUE(spinUntil([&] { return changes == 2; }));
    spinFor(300ms);
    EXPECT_EQ(rig.errors, std::vector<std::string>{});
    EXPECT_EQ(changes, 2);
    // Refused switches are announced too, so four requests stand against two changes: previous
    // refused (123), next (124), next refused (124), previous (123).
    EXPECT_EQ(rig.spaces, (std::vector<std::uint16_t>{123, 124, 124, 123}));

    // The window in front minimised: the flower is in front again; then it is closed.
    ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == window; }));
    rig.run("Minimize");
    EXPECT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == flower; }));
    rig.run("Close window");
    EXPECT_TRUE(spinUntil([&] { return !a.running(); }));
    // The test window was only minimised, so its process lives on. If it had ended, the close
    // would have gone to the wrong window.
    EXPECT_TRUE(b.running());
    spinFor(300ms);
    // The overview itself is not looked at: the check is that no failure comes within the pause
    // and that nothing was asked of the other workspace.
    rig.run("Mission Control");
    spinFor(300ms);
    EXPECT_EQ(rig.errors, std::vector<std::string>{});
    EXPECT_EQ(rig.elsewhere(), 0);
}

// Without the extension the desktop's commands go the other workspace's way, as before it.
TEST_F(GnomeTest, WithoutTheExtensionTheCommandsGoTheOtherWay) {
    startShell(false);
    if (IsSkipped()) return;
    testing::DesktopRig rig(std::make_unique<GnomeTracker>(
        *connection_, [](const std::string& id) { return id; },
        QString::fromStdString(extensions_.string())));
    // The commands must wait until the tracker knows the extension is off, as that is the state in
    // which they go the other way.
    ASSERT_TRUE(spinUntil([&] { return rig.tracker().problem() != ""; }));
    rig.run("Close window");
    rig.run("Mission Control");
    // One count for each of the two presets.
    EXPECT_EQ(rig.elsewhere(), 2);
}

}  // namespace
}  // namespace vostrel::wayland
