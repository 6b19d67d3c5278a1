// The GNOME Shell tracker, its extension and the top-bar icon against GNOME Shell 43, headless,
// with a private session bus and a private system bus (the shell ends at start without one).

#include "platform/wayland/gnome_tracker.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "compositor.hpp"
#include "desktop_rig.hpp"
#include "platform/wayland/gnome_indicator.hpp"
#include "spin.hpp"
#include "stored_config.hpp"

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

// The test probe (gnome_probe.js) as an extension of the running shell's form.
void installProbe(const std::filesystem::path& extensions, int version) {
    const auto folder = extensions / "vostrel-probe@local.vostrel";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "metadata.json")
        << R"({"uuid": "vostrel-probe@local.vostrel", "name": "Vostrel test probe", )"
        << R"("description": "Tells the tests what the top bar shows.", "shell-version": [")"
        << version << "\"]}\n";
    std::ifstream body(VOSTREL_GNOME_PROBE);
    std::ofstream script(folder / "extension.js");
    if (version >= 45)
        script << "import Clutter from 'gi://Clutter';\nimport Gio from 'gi://Gio';\n"
                  "import GLib from 'gi://GLib';\nimport Shell from 'gi://Shell';\n"
                  "import * as Main from 'resource:///org/gnome/shell/ui/main.js';\n";
    else
        script
            << "const { Clutter, Gio, GLib, Shell } = imports.gi;\nconst Main = imports.ui.main;\n";
    script << body.rdbuf();
    script << (version >= 45 ? "\nexport default VostrelProbe;\n"
                             : "\nfunction init() {\n    return new VostrelProbe();\n}\n");
}

class GnomeTest : public ::testing::Test {
protected:
    void startShell(bool enableExtension, bool probe = false) {
        for (const char* program : {"gnome-shell", "dbus-daemon", "weston-flower"})
            if (!testing::installed(program)) GTEST_SKIP() << program << " is not installed";
        const auto folder = runtime_.path();
        const auto system = folder / "system-bus";
        std::ofstream(folder / "system.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type><listen>unix:path="
            << system.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/><allow user=\"*\"/></policy></busconfig>\n";
        ASSERT_TRUE(systemBus_.start(
            {"dbus-daemon", "--config-file=" + (folder / "system.conf").string(), "--nofork"}, {}));
        const std::string session = "unix:path=" + (folder / "session-bus").string();
        ASSERT_TRUE(sessionBus_.start(
            {"dbus-daemon", "--session", "--nofork", "--address=" + session}, {}));
        ASSERT_TRUE(testing::waitForSocket(folder, "system-bus"));
        ASSERT_TRUE(testing::waitForSocket(folder, "session-bus"));

        extensions_ = folder / "data" / "gnome-shell" / "extensions";
        ASSERT_TRUE(
            GnomeTracker::install(QString::fromStdString(extensions_.string()), shellVersion()));
        std::filesystem::create_directories(folder / "config" / "glib-2.0" / "settings");
        std::filesystem::create_directories(folder / "home");
        if (probe) installProbe(extensions_, shellVersion());
        std::vector<std::string> enabled;
        if (enableExtension) enabled.push_back("'vostrel-focus@local.vostrel'");
        if (probe) enabled.push_back("'vostrel-probe@local.vostrel'");
        std::string list = enabled.empty() ? "@as []" : "[";
        for (const auto& uuid : enabled) list += (list.size() > 1 ? ", " : "") + uuid;
        if (!enabled.empty()) list += "]";
        std::ofstream(folder / "config" / "glib-2.0" / "settings" / "keyfile")
            << "[org/gnome/shell]\nenabled-extensions=" << list
            << "\ndisable-user-extensions=false\n";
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

// Without the extension the desktop's commands go the other way, as before it: the close
// button, and the overview any client may ask the shell for.
TEST_F(GnomeTest, WithoutTheExtensionTheCommandsGoTheOtherWay) {
    startShell(false);
    if (IsSkipped()) return;
    testing::DesktopRig rig(std::make_unique<GnomeTracker>(
        *connection_, [](const std::string& id) { return id; },
        QString::fromStdString(extensions_.string())));
    ASSERT_TRUE(spinUntil([&] { return rig.tracker().problem() != ""; }));
    EXPECT_FALSE(rig.tracker().performsCommands());
    rig.run("Close window");
    rig.run("Mission Control");
    EXPECT_EQ(rig.elsewhere(), 1);
}

// The extension as the running shell asks for it (what the program writes on GNOME under X11,
// where it has no tracker): its form and the icons beside it.
TEST_F(GnomeTest, TheExtensionIsWrittenForTheRunningShellWithItsIcons) {
    startShell(false);
    if (IsSkipped()) return;
    const auto folder = runtime_.path() / "elsewhere";
    bool done = false;
    QObject context;
    GnomeTracker::installForShell(*connection_, QString::fromStdString(folder.string()), &context,
                                  [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    const auto extension = folder / GnomeTracker::uuid;
    for (const char* icon :
         {"local.vostrel.Vostrel-symbolic.svg", "local.vostrel.Vostrel-paused-symbolic.svg"})
        EXPECT_GT(std::filesystem::file_size(extension / "icons" / icon), 100u) << icon;
    std::ifstream in(extension / "extension.js");
    const std::string script{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(script.find("addToStatusArea('vostrel'"), std::string::npos);
    // Modules from 45 on, the imports object before.
    EXPECT_EQ(script.find("import * as PanelMenu") != std::string::npos, shellVersion() >= 45);
    EXPECT_EQ(script.find("imports.ui.panelMenu") != std::string::npos, shellVersion() < 45);
}

// Vostrel's icon in the top bar, drawn by the same extension, for the program Vostrel running
// as a Wayland client of the shell.
class GnomeIndicatorTest : public GnomeTest {
protected:
    struct Icon {
        bool shown = false;
        std::string icon;
        int x = 0, y = 0;
    };
    struct Window {
        int x = 0, y = 0, width = 0, height = 0;
        std::string title;
    };

    void SetUp() override {
        if (!std::filesystem::exists(
                "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so") &&
            !std::filesystem::exists("/usr/lib/qt6/plugins/platforms/libqwayland-generic.so"))
            GTEST_SKIP() << "Qt's Wayland platform (qt6-wayland) is not installed";
        startShell(true, true);
    }

    QDBusMessage probe(const char* method, const QVariantList& arguments = {}) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Shell"), QStringLiteral("/local/vostrel/Probe"),
            QStringLiteral("local.vostrel.Probe"), QString::fromLatin1(method));
        call.setArguments(arguments);
        return connection_->call(call, QDBus::Block, 3000);
    }

    // What the top bar shows of Vostrel.
    Icon icon() {
        const auto reply = probe("Indicator");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 4) return {};
        const auto a = reply.arguments();
        return {a[0].toBool(), a[1].toString().toStdString(), a[2].toInt(), a[3].toInt()};
    }
    // The icon once the top bar has placed it: a new one moves in the bar's next layouts.
    Icon placedIcon() {
        Icon at;
        spinUntil([&] {
            const Icon before = icon();
            spinFor(300ms);
            at = icon();
            return at.shown && at.x > 0 && at.x == before.x && at.y == before.y;
        });
        return at;
    }
    bool iconShows(const char* name) {
        const Icon now = icon();
        return now.shown && now.icon.ends_with(std::string("/icons/") + name + ".svg");
    }

    // Vostrel's windows on screen.
    std::vector<Window> windows() {
        std::vector<Window> found;
        const auto reply = probe("Windows");
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().empty()) return found;
        for (const QString& line : reply.arguments().front().toStringList()) {
            const QStringList part = line.split(QLatin1Char('|'));
            if (part.size() == 6 && part[0] == QStringLiteral("local.vostrel.Vostrel"))
                found.push_back({part[2].toInt(), part[3].toInt(), part[4].toInt(), part[5].toInt(),
                                 part[1].toStdString()});
        }
        return found;
    }
    std::optional<Window> windowOfWidth(int width) {
        for (const Window& w : windows())
            if (w.width == width) return w;
        return std::nullopt;
    }

    void click(int x, int y) { probe("Click", {x, y}); }

    // The screen's 32 by 32 pixels around the icon, as the shell painted them.
    QImage shot(const Icon& at, const std::string& name) {
        const auto file = runtime_.path() / (name + ".png");
        probe("Shot", {at.x - 16, at.y - 16, 32, 32, QString::fromStdString(file.string())});
        if (!spinUntil([&] { return std::filesystem::exists(file); })) return {};
        return QImage(QString::fromStdString(file.string()));
    }

    void store(bool enabled) {
        Config config;
        config.setup = true;
        config.enabled = enabled;
        ASSERT_TRUE(testing::storeConfig(runtime_.path() / "config", config));
    }

    // Vostrel as the login item starts it, with a wait of `wait` ms for a way back.
    Child vostrel(int wait) {
        auto environment = environment_;
        environment["VOSTREL_LOGIN_WAIT_MS"] = std::to_string(wait);
        Child child;
        EXPECT_TRUE(child.start({VOSTREL_PROGRAM, "--at-login"}, environment, false,
                                (runtime_.path() / "program.log").string()));
        return child;
    }
};

TEST_F(GnomeIndicatorTest, TheProgramsIconOpensItsPanel) {
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(store(false));
    // Whether the start shows a window is checked under X11: here, in loaded runs, a second,
    // plain start of Vostrel of unknown origin sometimes asks the running one for its window.
    Child program = vostrel(6000);
    ASSERT_TRUE(spinUntil([&] { return icon().shown; }, 15s)) << "no icon in the top bar";
    // Remapping was left paused.
    EXPECT_TRUE(iconShows("local.vostrel.Vostrel-paused-symbolic")) << icon().icon;
    const Icon at = placedIcon();
    ASSERT_TRUE(at.shown);
    click(at.x, at.y);
    EXPECT_TRUE(spinUntil([&] { return windowOfWidth(266).has_value(); }, 10s))
        << "the panel did not open";

    // Vostrel gone, the icon goes too.
    program.stop();
    EXPECT_TRUE(spinUntil([&] { return !icon().shown; }, 10s));
}

// The program's side of the icon against the real extension: the pause and the tray item as
// the program tells them, and a click as the shell delivers it.
TEST_F(GnomeIndicatorTest, TheIconFollowsWhatTheProgramTells) {
    if (IsSkipped()) return;
    GnomeIndicator indicator(*connection_);
    std::vector<QPoint> clicks;
    indicator.activated = [&](QPoint at) { clicks.push_back(at); };
    ASSERT_TRUE(indicator.start());
    ASSERT_TRUE(spinUntil([&] { return icon().shown && indicator.shown(); }, 10s));

    struct Step {
        const char* name;
        bool paused, tray;
        const char* icon;  // nothing: no icon
    };
    const std::vector<Step> steps{
        {"paused", true, false, "local.vostrel.Vostrel-paused-symbolic"},
        {"remapping again", false, false, "local.vostrel.Vostrel-symbolic"},
        {"a tray item came", false, true, nullptr},
        {"paused with the tray item", true, true, nullptr},
        {"the tray item went", true, false, "local.vostrel.Vostrel-paused-symbolic"},
    };
    std::vector<QImage> painted;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        indicator.setPaused(step.paused);
        indicator.setTray(step.tray);
        if (step.icon) {
            EXPECT_TRUE(spinUntil([&] { return iconShows(step.icon); })) << icon().icon;
            EXPECT_TRUE(spinUntil([&] { return indicator.shown(); }));
            spinFor(300ms);
            painted.push_back(shot(icon(), "step" + std::to_string(painted.size())));
        } else {
            EXPECT_TRUE(spinUntil([&] { return !icon().shown && !indicator.shown(); }));
        }
    }

    // The icons were drawn, in the top bar's light ink on its dark ground (the paused one at
    // half strength), and the pause is told apart.
    ASSERT_EQ(painted.size(), 3u);
    for (const QImage& image : painted) {
        ASSERT_FALSE(image.isNull()) << "no screenshot";
        int light = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) light += qGray(image.pixel(x, y)) > 64;
        EXPECT_GT(light, 10) << "no icon drawn";
    }
    EXPECT_NE(painted[0], painted[1]);

    const Icon at = placedIcon();
    ASSERT_TRUE(at.shown);
    click(at.x, at.y);
    ASSERT_TRUE(spinUntil([&] { return !clicks.empty(); })) << "the click did not come";
    // The icon's bottom centre, under which the panel opens.
    EXPECT_EQ(clicks.front().x(), at.x);
    EXPECT_GT(clicks.front().y(), at.y);
    EXPECT_LE(clicks.front().y(), 40);
    spinFor(300ms);
    EXPECT_EQ(clicks.size(), 1u);
}

// Where a StatusNotifierItem host is on the bus too, Vostrel's item goes there and the top bar
// shows no second icon.
TEST_F(GnomeIndicatorTest, WithAStatusNotifierHostThereIsOneIcon) {
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(store(true));
    const auto log = runtime_.path() / "watcher.log";
    Child watcher;
    ASSERT_TRUE(watcher.start({VOSTREL_SNI_WATCHER}, environment_, false, log.string()));
    const auto logged = [&](const std::string& prefix) {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(prefix)) return true;
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return logged("ready"); }));
    Child program = vostrel(2000);
    ASSERT_TRUE(spinUntil([&] { return logged("item "); }, 15s))
        << "the item did not register; the program said:\n"
        << std::ifstream(runtime_.path() / "program.log").rdbuf();
    for (int look = 0; look < 10; ++look) {
        spinFor(300ms);
        EXPECT_FALSE(icon().shown) << "a second icon in the top bar";
    }
}

}  // namespace
}  // namespace vostrel::wayland
