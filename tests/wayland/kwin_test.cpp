// The KWin tracker against KWin 5.27 and 6, headless (--virtual), on a private session bus.

#include "platform/wayland/kwin_tracker.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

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
using testing::terminal;

// KWin's binary carries a file capability that this kind of machine may not grant, so a copy
// runs; its name must stay kwin_wayland.
class KWinTest : public ::testing::Test {
protected:
    // The order matters: the bus must listen before anything connects, the test's own connection
    // must exist before it can ask about names, and KWin comes last because it needs the bus
    // address. A skip or a failed ASSERT returns from here at once, so the test body does not run,
    // but TearDown still does.
    void SetUp() override {
        for (const char* program :
             {"kwin_wayland", "dbus-daemon", "weston-flower", "weston-terminal"})
            if (!testing::installed(program)) GTEST_SKIP() << program << " is not installed";
        const auto folder = runtime_.path();
        busAddress_ = "unix:path=" + (folder / "bus").string();
        ASSERT_TRUE(
            bus_.start({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress_}, {}));
        ASSERT_TRUE(testing::waitForSocket(folder, "bus"));
        // Qt keeps connections by name and hands back the existing one for a name it already
        // knows, so each test takes a new name, "kwin-test-1", "kwin-test-2" and so on, to reach
        // its own bus.
        connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(busAddress_), QStringLiteral("kwin-test-%1").arg(++round_)));
        ASSERT_TRUE(connection_->isConnected());
        std::filesystem::copy_file("/usr/bin/kwin_wayland", folder / "kwin_wayland");
        // The log file named here is part of the fixture's workings: printed() reads script output
        // from it and TearDown quotes it after a failure.
        ASSERT_TRUE(kwin_.start({(folder / "kwin_wayland").string(), "--virtual", "--socket",
                                 "kwin-test", "--width", "1280", "--height", "800",
                                 "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
                                environment(), false, (folder / "kwin.log").string()));
        // A started process is not enough, since every helper below calls org.kde.KWin over the
        // bus; the test waits until that name is taken.
        ASSERT_TRUE(spinUntil([&] {
            return connection_->interface()
                ->isServiceRegistered(QStringLiteral("org.kde.KWin"))
                .value();
        })) << "KWin did not come up on the bus";
    }

    void TearDown() override {
        if (HasFailure()) {
            std::ifstream log(runtime_.path() / "kwin.log");
            std::string line;
            // Only script-related lines are passed on; "cript" matches both "Script" and "script".
            while (std::getline(log, line))
                if (line.find("js:") != std::string::npos ||
                    line.find("cript") != std::string::npos)
                    std::cerr << line << "\n";
        }
        kwin_.stop();
        bus_.stop();
        // The connection is still null when SetUp ended before making it, for example on a skip.
        if (connection_) QDBusConnection::disconnectFromBus(connection_->name());
    }

    // Shared by KWin and its clients. A client finds KWin's socket by joining XDG_RUNTIME_DIR and
    // WAYLAND_DISPLAY, so the display name must match the --socket argument in SetUp. busAddress_
    // must be set before this is called.
    std::map<std::string, std::string> environment() const {
        return {{"XDG_RUNTIME_DIR", runtime_.path()},
                {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
                {"WAYLAND_DISPLAY", "kwin-test"},
                {"QT_QPA_PLATFORM", ""},
                {"DISPLAY", ""},
                {"XDG_CURRENT_DESKTOP", "KDE"}};
    }

    Child client(const std::string& program) {
        Child child;
        // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failed
        // start the test goes on to its next wait.
        EXPECT_TRUE(child.start({program}, environment()));
        return child;
    }

    // Runs a one-shot script in KWin.
    bool run(const std::string& text) {
        // Static, so no two calls in this process share a file name or a script name, even across
        // tests.
        static int count = 0;
        const auto file = runtime_.path() / ("once" + std::to_string(++count) + ".js");
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before KWin is asked to load it.
        std::ofstream(file) << text;
        auto load = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
        load.setArguments(
            {QString::fromStdString(file.string()), QStringLiteral("once%1").arg(count)});
        QDBusReply<int> id = connection_->call(load);
        // A D-Bus error and a negative id both count as a refusal to load.
        if (!id.isValid() || id.value() < 0) return false;
        auto start = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("start"));
        // True means that KWin answered the start call, not that the script had its effect, so
        // callers wait for the result they need.
        return connection_->call(start).type() == QDBusMessage::ReplyMessage;
    }

    // The windows KWin manages, as `all`: KWin 6 names windows where KWin 5 named clients.
    static inline const std::string allWindows =
        "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n";

    // Makes KWin activate the window of that class.
    bool activate(const std::string& resourceClass) {
        // The class name is pasted into a JavaScript string, so it must not contain quotes or
        // backslashes. If several windows match, each is activated in turn and the last one stays
        // in front; if none matches, the result is still true.
        return run(
            allWindows +
            "for (var i = 0; i < all.length; ++i)\n"
            "    if (all[i].resourceClass == \"" +
            resourceClass +
            "\") {\n"
            "        if (workspace.activeWindow !== undefined) workspace.activeWindow = all[i];\n"
            "        else workspace.activeClient = all[i];\n"
            "    }\n");
    }

    // Whether KWin manages a window of that class now (its script prints to KWin's log).
    bool manages(const std::string& resourceClass) {
        // One line is printed per window, and the wait ends as soon as the wanted one appears. A
        // false answer therefore takes the full timeout of printed().
        return printed(allWindows +
                           "for (var i = 0; i < all.length; ++i)\n"
                           "    print(\"managed:\" + all[i].resourceClass);\n",
                       "managed:" + resourceClass);
    }

    // Whether a one-shot script printed `line` (with a mark of its own) to KWin's log.
    bool printed(const std::string& script, const std::string& line) {
        // The mark keeps a line left in the log by an earlier call from answering this one, which
        // matters when the same question is asked repeatedly.
        static int marks = 0;
        const std::string mark = "m" + std::to_string(++marks) + ":";
        std::string text = script;
        // Puts the mark just inside the opening quote of each print call. `print("` is 7
        // characters long, so with mark "m3:" the text `print("managed:"` becomes
        // `print("m3:managed:"`, and the search resumes from the mark. A script must therefore
        // begin its printed text with a double-quoted literal, or its output is never recognised.
        for (std::size_t at = 0; (at = text.find("print(\"", at)) != std::string::npos;)
            text.insert(at += 7, mark);
        if (!run(text)) return false;
        return spinUntil(
            [&] {
                // Opened afresh on each poll, because KWin keeps adding to the log. Matching the
                // end of the line allows for a prefix before the script's text, while a longer
                // class name that merely starts the same does not match.
                std::ifstream log(runtime_.path() / "kwin.log");
                std::string got;
                while (std::getline(log, got))
                    if (got.ends_with(mark + line)) return true;
                return false;
            },
            500ms);
    }

    // False also when no window has that class or the line does not arrive in time, so it says
    // "not seen in full screen" rather than "seen in a normal state".
    bool fullScreen(const std::string& resourceClass) {
        return printed(
            allWindows +
                "for (var i = 0; i < all.length; ++i)\n"
                "    print(\"full:\" + all[i].resourceClass + \"=\" + all[i].fullScreen);\n",
            "full:" + resourceClass + "=true");
    }

    // A call on KWin's effects, by name.
    QDBusMessage onEffects(const char* method, const char* effect) {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Effects"),
            QStringLiteral("org.kde.kwin.Effects"), QString::fromLatin1(method));
        message.setArguments({QString::fromLatin1(effect)});
        return connection_->call(message);
    }
    // Tells only whether KWin replied without an error; the value in the reply is ignored. Use
    // loaded() to learn what state the effect is really in.
    bool effects(const char* method, const char* effect) {
        return onEffects(method, effect).type() == QDBusMessage::ReplyMessage;
    }
    bool loaded(const char* effect) {
        QDBusReply<bool> reply = onEffects("isEffectLoaded", effect);
        return reply.isValid() && reply.value();
    }

    int currentDesktop() {
        QDBusReply<int> reply = connection_->call(QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
            QStringLiteral("currentDesktop")));
        // Desktops count from 1 here, so -1 cannot be mistaken for one when the call fails.
        return reply.isValid() ? reply.value() : -1;
    }

    // The id mapping returns its input, so seen_ holds the names just as the tracker gets them.
    std::unique_ptr<KWinTracker> track() {
        auto tracker = std::make_unique<KWinTracker>(
            *connection_, [](const std::string& id) { return id; },
            QString::fromStdString(runtime_.path().string()));
        // Set before start() so that the first report is not missed. The raw pointer is captured
        // because the callback lives inside the tracker it refers to; an owning pointer would form
        // a cycle.
        tracker->activated = [this, t = tracker.get()] {
            seen_.push_back(t->frontmost().value_or("(none)"));
        };
        tracker->start();
        return tracker;
    }

    static inline int round_ = 0;
    testing::RuntimeFolder runtime_;
    std::string busAddress_;
    Child bus_, kwin_;
    std::unique_ptr<QDBusConnection> connection_;
    std::vector<std::string> seen_;
};

TEST_F(KWinTest, ReportsEachClientInTurnAsItTakesFocus) {
    auto tracker = track();
    Child a = client("weston-flower");
    // Each step waits for its own report before the next begins; otherwise the two clients could
    // take focus in either order and the expected list would not be fixed.
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 1; })) << tracker->problem();
    Child b = client("weston-terminal");
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 2; }));
    ASSERT_TRUE(activate(flower));
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 3; }));
    ASSERT_TRUE(activate(terminal));
    ASSERT_TRUE(spinUntil([&] { return seen_.size() >= 4; }));
    // Leaves time for a surplus report to arrive, so that the exact comparison below also catches
    // duplicates.
    spinFor(200ms);
    const std::vector<std::string> expected{flower, terminal, flower, terminal};
    EXPECT_EQ(seen_, expected);
    EXPECT_EQ(tracker->problem(), "");

    // Stopping unloads the script: no more reports.
    tracker->stop();
    // The terminal was in front, so this is a real change of focus, made by a script that does not
    // depend on the tracker. The count staying at 4 thus shows that the tracker is silent.
    ASSERT_TRUE(activate(flower));
    spinFor(300ms);
    EXPECT_EQ(seen_.size(), 4u);
}

TEST_F(KWinTest, KnowsTheWindowInFrontAtStartAndSkipsVostrelsOwn) {
    Child a = client("weston-flower");
    Child own;
    ASSERT_TRUE(own.start({VOSTREL_WAYLAND_WINDOW, "local.vostrel.Vostrel"}, environment()));
    // The flower in front at start, then Vostrel's own window over it.
    ASSERT_TRUE(spinUntil([&] { return manages(flower) && manages("local.vostrel.Vostrel"); }));
    // Both windows are already up and either could have focus, so the flower is put in front
    // explicitly before the tracker exists.
    ASSERT_TRUE(activate(flower));
    spinFor(300ms);
    auto tracker = track();
    ASSERT_TRUE(spinUntil([&] { return tracker->frontmost() == flower; }));
    // Compared with the count at this point rather than a fixed number, since only reports caused
    // by Vostrel's window matter.
    const auto before = seen_.size();
    ASSERT_TRUE(activate("local.vostrel.Vostrel"));
    spinFor(400ms);
    EXPECT_EQ(tracker->frontmost(), flower);
    EXPECT_EQ(seen_.size(), before);
}

// The executor's presets through KWin's own window and desktop commands.
TEST_F(KWinTest, PresetsSwitchKWinsDesktopsAndActOnTheActiveWindow) {
    testing::DesktopRig rig(std::make_unique<KWinTracker>(
        *connection_, [](const std::string& id) { return id; },
        QString::fromStdString(runtime_.path().string())));
    Child a = client("weston-flower");
    ASSERT_TRUE(spinUntil([&] { return rig.seen.size() >= 1; })) << rig.tracker().problem();
    Child b = client("weston-terminal");
    ASSERT_TRUE(spinUntil([&] { return rig.seen.size() >= 2; }));
    ASSERT_TRUE(activate(flower));
    ASSERT_TRUE(spinUntil([&] { return rig.seen.size() >= 3; }));
    ASSERT_TRUE(activate(terminal));
    ASSERT_TRUE(spinUntil([&] { return rig.seen.size() >= 4; }));
    ASSERT_EQ(rig.seen, (std::vector<std::string>{flower, terminal, flower, terminal}));
    // KWin 5 counts its desktops, KWin 6 lists them and adds one on request.
    ASSERT_TRUE(
        run("if (typeof workspace.desktops == 'number') workspace.desktops = 2;\n"
            "else if (workspace.desktops.length < 2) workspace.createDesktop(1, 'Two');\n"));
    ASSERT_EQ(currentDesktop(), 1);
    int changes = 0;
    rig.tracker().desktopChanged = [&] { ++changes; };

    rig.run("Next desktop");
    EXPECT_TRUE(spinUntil([&] { return currentDesktop() == 2; }));
    EXPECT_TRUE(spinUntil([&] { return changes == 1; }));
    rig.run("Previous desktop");
    EXPECT_TRUE(spinUntil([&] { return currentDesktop() == 1; }));
    EXPECT_TRUE(spinUntil([&] { return changes == 2; }));
    EXPECT_EQ(rig.spaces, (std::vector<std::uint16_t>{124, 123}));

    // The window presets act on whichever window is active, so the terminal is brought forward
    // first.
    ASSERT_TRUE(activate(terminal));
    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return fullScreen(terminal); }));
    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return !fullScreen(terminal); }));
    rig.run("Close window");
    // Closing its only window ends the terminal, so the process exiting proves the close went
    // through.
    EXPECT_TRUE(spinUntil([&] { return !b.running(); }));
    // The flower minimised, no window is active: nothing to close, and the script says so.
    ASSERT_TRUE(activate(flower));
    rig.run("Minimize");
    EXPECT_TRUE(spinUntil([&] {
        // The double negation turns a window object or null into true or false, giving a fixed
        // text to match. Where activeWindow is undefined the test falls through to activeClient.
        return printed("print(\"active:\" + !!(workspace.activeWindow || workspace.activeClient));",
                       "active:false");
    }));
    EXPECT_EQ(rig.refusal("Close window"), Executor::noCloseButton);
    // The refused close must not have reached the minimised flower either.
    EXPECT_TRUE(a.running());
    // The overviews through KWin's own shortcuts, which KWin answers as done even without the
    // effect behind them: with the effects unloaded both fail, the one whose preset has no
    // message of its own saying why.
    for (const char* effect : {"overview", "windowview"})
        ASSERT_TRUE(effects("unloadEffect", effect));
    ASSERT_FALSE(loaded("overview"));
    EXPECT_EQ(rig.refusal("Mission Control"), Executor::noMissionControl);
    EXPECT_EQ(rig.refusal("Application windows"), kwinEffectOff("windowview"));
    // Loaded again, as far as this KWin can headless: Vostrel's answer follows KWin's own.
    ASSERT_TRUE(effects("loadEffect", "overview"));
    rig.errors.clear();
    rig.run("Mission Control");
    // A fixed wait, because success leaves nothing to wait for: the error list is empty both
    // before and after it.
    spinFor(500ms);
    if (loaded("overview")) {
        EXPECT_EQ(rig.errors, std::vector<std::string>{});
    } else {
        std::cout << "KWin does not load its overview effect here\n";
        EXPECT_EQ(rig.errors, std::vector<std::string>{std::string(Executor::noMissionControl)});
    }
    EXPECT_EQ(rig.elsewhere(), 0);
}

TEST_F(KWinTest, KWinGoneFromTheBusLeavesNoApplicationAndAReason) {
    kwin_.stop();
    // The bus itself keeps running; waiting for the name to go makes sure the tracker starts with
    // no KWin to talk to.
    ASSERT_TRUE(spinUntil([&] {
        return !connection_->interface()
                    ->isServiceRegistered(QStringLiteral("org.kde.KWin"))
                    .value();
    }));
    auto tracker = track();
    ASSERT_TRUE(spinUntil([&] { return tracker->problem() != ""; }));
    EXPECT_EQ(tracker->frontmost(), std::nullopt);
}

}  // namespace
}  // namespace vostrel::wayland
