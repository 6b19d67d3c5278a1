// The program Vostrel as a Wayland client under sway, headless: its window, its tray item
// through StatusNotifierItem (a test watcher on a private session bus) and the panel the item
// opens, and the single-instance rule.

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "compositor.hpp"
#include "model/config.hpp"
#include "model/json.hpp"
#include "process_usage.hpp"
#include "spin.hpp"
#include "stored_config.hpp"
#include "x11_session.hpp"

namespace vostrel::testing {
namespace {

using namespace std::chrono_literals;

// How long a launch of the program may take to show its window or item: a Qt Quick start,
// which on a loaded two-core machine takes many times what it takes alone.
constexpr auto launched = 60s;

// Where sway put each visible window of an application id: its title, floating or tiled, and
// its place (x, y, width, height) on the output.
struct Placed {
    std::string title;
    bool floating;
    std::array<int, 4> rect;
};
std::vector<Placed> placesOf(const SwaySession& sway, const std::string& appId) {
    std::vector<Placed> found;
    auto text = output({"swaymsg", "-s", sway.ipcSocket(), "-t", "get_tree", "-r"}, {});
    if (!text) return found;
    const auto tree = nlohmann::json::parse(*text, nullptr, false);
    std::function<void(const nlohmann::json&, bool)> walk = [&](const nlohmann::json& node,
                                                                bool floating) {
        if (!node.is_object()) return;
        if (node.value("app_id", nlohmann::json()).is_string() &&
            node["app_id"].get<std::string>() == appId && node.value("visible", false)) {
            const auto& rect = node["rect"];
            found.push_back({node.value("name", ""),
                             floating,
                             {rect.value("x", 0), rect.value("y", 0), rect.value("width", 0),
                              rect.value("height", 0)}});
        }
        if (node.contains("nodes"))
            for (const auto& child : node["nodes"]) walk(child, floating);
        if (node.contains("floating_nodes"))
            for (const auto& child : node["floating_nodes"]) walk(child, true);
    };
    walk(tree, false);
    return found;
}

// The windows of an application id that sway shows, by title.
std::vector<std::string> windowsOf(const SwaySession& sway, const std::string& appId) {
    std::vector<std::string> titles;
    for (const Placed& placed : placesOf(sway, appId)) titles.push_back(placed.title);
    return titles;
}

class WaylandProgram : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"sway", "swaymsg", "dbus-daemon", "weston-flower"})
            if (!installed(program)) GTEST_SKIP() << program << " is not installed";
        if (!std::filesystem::exists(
                "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so") &&
            !std::filesystem::exists("/usr/lib/qt6/plugins/platforms/libqwayland-generic.so"))
            GTEST_SKIP() << "Qt's Wayland platform (qt6-wayland) is not installed";
        ASSERT_TRUE(sway_.start()) << sway_.error();
        const auto folder = home_.path();
        bus_ = "unix:path=" + (folder / "bus").string();
        ASSERT_TRUE(
            daemon_.start({"dbus-daemon", "--session", "--nofork", "--address=" + bus_}, {}));
        ASSERT_TRUE(waitForSocket(folder, "bus"));
        std::filesystem::create_directories(folder / "config");
    }

    std::map<std::string, std::string> environment() const {
        const auto folder = home_.path();
        return {{"XDG_RUNTIME_DIR", sway_.runtime()},
                {"WAYLAND_DISPLAY", sway_.display()},
                {"XDG_SESSION_TYPE", "wayland"},
                {"SWAYSOCK", sway_.ipcSocket()},
                {"DISPLAY", ""},
                {"QT_QPA_PLATFORM", ""},
                {"HOME", folder},
                {"XDG_CONFIG_HOME", folder / "config"},
                {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                {"DBUS_SESSION_BUS_ADDRESS", bus_}};
    }

    // What the program said, to see why a launch went wrong.
    void TearDown() override {
        if (!HasFailure()) return;
        std::ifstream log(home_.path() / "program.log");
        std::cerr << "program.log:\n" << log.rdbuf() << "\n";
    }

    bool launch(Child& program) {
        return program.start({VOSTREL_PROGRAM}, environment(), false,
                             (home_.path() / "program.log").string());
    }

    RuntimeFolder home_;
    SwaySession sway_;
    Child daemon_;
    std::string bus_;
};

TEST_F(WaylandProgram, WithoutATrayTheWindowMapsAndASecondLaunchForwardsToIt) {
    Child program;
    ASSERT_TRUE(launch(program));
    ASSERT_TRUE(
        spinUntil([&] { return windowsOf(sway_, "local.vostrel.Vostrel").size() == 1; }, launched));
    EXPECT_EQ(windowsOf(sway_, "local.vostrel.Vostrel").front(), "Vostrel");

    Child second;
    ASSERT_TRUE(launch(second));
    EXPECT_TRUE(spinUntil([&] { return !second.running(); }, launched));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(windowsOf(sway_, "local.vostrel.Vostrel").size(), 1u);
}

class WaylandTray : public WaylandProgram {
protected:
    bool startWatcher(const std::vector<std::string>& options = {}) {
        std::vector<std::string> command{VOSTREL_SNI_WATCHER};
        command.insert(command.end(), options.begin(), options.end());
        return watcher_.start(command, {{"DBUS_SESSION_BUS_ADDRESS", bus_}}, false,
                              log().string()) &&
               spinUntil([&] { return !lineOf("ready").empty(); });
    }
    // A returning user: with the walkthrough done, a program with a tray starts in it.
    void storeSetUp() {
        Config config;
        config.setup = true;
        ASSERT_TRUE(storeConfig(home_.path() / "config", config));
    }
    // Clicks the item the watcher last saw register, as a host does; whether the item answered.
    bool activateItem() {
        std::istringstream item(lineOf("item "));
        std::string word, service, path;
        item >> word >> service >> path;
        auto bus =
            QDBusConnection::connectToBus(QString::fromStdString(bus_), QStringLiteral("host"));
        auto activate = QDBusMessage::createMethodCall(
            QString::fromStdString(service), QString::fromStdString(path),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        activate.setArguments({0, 0});
        const bool answered = bus.call(activate).type() == QDBusMessage::ReplyMessage;
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
        return answered;
    }
    std::filesystem::path log() const { return home_.path() / "watcher.log"; }
    std::string lineOf(const std::string& prefix) const {
        std::ifstream in(log());
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(prefix)) return line;
        return {};
    }
    Child watcher_;
};

TEST_F(WaylandTray, TheTrayItemRegistersAndActivatingItOpensThePanel) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    ASSERT_TRUE(startWatcher());

    Child program;
    ASSERT_TRUE(launch(program));
    ASSERT_TRUE(spinUntil([&] { return !lineOf("item ").empty(); }, launched));
    // With a tray the program starts in it, without a window.
    spinFor(500ms);
    EXPECT_TRUE(windowsOf(sway_, "local.vostrel.Vostrel").empty());

    EXPECT_TRUE(activateItem());
    ASSERT_TRUE(
        spinUntil([&] { return windowsOf(sway_, "local.vostrel.Vostrel").size() == 1; }, 10s));

    // The panel closes when it loses the focus.
    Child other = sway_.client({"weston-flower"});
    EXPECT_TRUE(spinUntil([&] { return windowsOf(sway_, "local.vostrel.Vostrel").empty(); }));
}

// The panel is a small fixed-size window: sway floats it, and the user's tiled window keeps
// its size.
TEST_F(WaylandTray, ThePanelFloatsAndLeavesTheTiledWindowsAlone) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    ASSERT_TRUE(startWatcher());
    Child tiled = sway_.client({"weston-flower"});
    ASSERT_TRUE(spinUntil([&] { return placesOf(sway_, flower).size() == 1; }, 10s));
    const Placed before = placesOf(sway_, flower).front();
    EXPECT_FALSE(before.floating);

    Child program;
    ASSERT_TRUE(launch(program));
    ASSERT_TRUE(spinUntil([&] { return !lineOf("item ").empty(); }, launched));
    EXPECT_TRUE(activateItem());
    ASSERT_TRUE(
        spinUntil([&] { return placesOf(sway_, "local.vostrel.Vostrel").size() == 1; }, 10s));
    const Placed panel = placesOf(sway_, "local.vostrel.Vostrel").front();
    EXPECT_TRUE(panel.floating);
    EXPECT_EQ(panel.rect[2], 266);
    const auto after = placesOf(sway_, flower);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().rect, before.rect);
}

// At login the panel's tray host may start after the program, or start again later: the item
// registers with each watcher that appears, and activating it opens the panel.
TEST_F(WaylandTray, AWatcherThatAppearsLaterGetsTheItem) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    Child program;
    ASSERT_TRUE(launch(program));
    // Without a tray the window is the way in.
    ASSERT_TRUE(
        spinUntil([&] { return windowsOf(sway_, "local.vostrel.Vostrel").size() == 1; }, launched));

    for (int watcher = 0; watcher < 2; ++watcher) {
        SCOPED_TRACE(watcher == 0 ? "the first watcher" : "a watcher started again");
        watcher_.stop();
        std::filesystem::remove(log());
        ASSERT_TRUE(startWatcher());
        ASSERT_TRUE(spinUntil([&] { return !lineOf("item ").empty(); }, 10s))
            << "the item did not register";
    }
    EXPECT_TRUE(activateItem());
    EXPECT_TRUE(
        spinUntil([&] { return windowsOf(sway_, "local.vostrel.Vostrel").size() == 2; }, 10s))
        << "the panel did not open";
}

// At login on KDE the watcher may run before the panel's host registers with it: the item
// waits for the host, and Qt must not settle that there is no tray before it came.
TEST_F(WaylandTray, AHostThatRegistersAfterItsWatcherGetsTheItem) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    ASSERT_TRUE(startWatcher({"--host-after=1500"}));
    Child program;
    ASSERT_TRUE(launch(program));
    // No host yet: the window is the way in.
    ASSERT_TRUE(
        spinUntil([&] { return windowsOf(sway_, "local.vostrel.Vostrel").size() == 1; }, 15s));
    EXPECT_TRUE(lineOf("host").empty());
    ASSERT_TRUE(spinUntil([&] { return !lineOf("item ").empty(); }, 10s))
        << "the item did not register";
    EXPECT_FALSE(lineOf("host").empty());
    EXPECT_TRUE(activateItem());
}

// The same on X11, where a desktop's panel may offer only a StatusNotifierItem host and no
// embedding tray: Qt must not settle that there is none before the host came.
TEST_F(WaylandTray, OnX11AWatcherThatAppearsLaterGetsTheItemToo) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    X11Session x11;
    ASSERT_TRUE(x11.start()) << x11.error();
    auto environment = this->environment();
    environment["WAYLAND_DISPLAY"] = "";
    environment["SWAYSOCK"] = "";
    environment["XDG_SESSION_TYPE"] = "x11";
    environment["DISPLAY"] = x11.display();
    Child program;
    ASSERT_TRUE(program.start({VOSTREL_PROGRAM}, environment, false,
                              (home_.path() / "program.log").string()));
    // The engine starts once the program has looked for a tray and found none.
    ASSERT_TRUE(spinUntil([&] { return engines(program.pid()).size() == 1; }, launched));
    ASSERT_TRUE(startWatcher());
    EXPECT_TRUE(spinUntil([&] { return !lineOf("item ").empty(); }, 10s))
        << "the item did not register";
    EXPECT_TRUE(activateItem());
}

}  // namespace
}  // namespace vostrel::testing
