// The program Vostrel started as a person would on an X11 desktop (Xvfb with openbox), with
// the real engine next to it.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/json.hpp"
#include "process_usage.hpp"
#include "test_window.hpp"
#include "tray_host.hpp"
#include "x11_session.hpp"

extern char** environ;

namespace vostrel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls a condition of another process every `every`: when it first held, or nothing after
// `limit`. The only wait in these tests: each waits for what it needs, not for a time.
template <class Condition>
std::optional<std::chrono::steady_clock::time_point> whenTrue(
    Condition condition, std::chrono::milliseconds limit, std::chrono::milliseconds every = 50ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return std::chrono::steady_clock::now();
        std::this_thread::sleep_for(every);
    }
    if (condition()) return std::chrono::steady_clock::now();
    return std::nullopt;
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 15s) {
    return whenTrue(condition, limit).has_value();
}

// A condition: the process has used no CPU time and kept its resident size for `span`, so what
// its start or its last view left for later is done.
auto quietFor(pid_t pid, std::chrono::milliseconds span = 1s) {
    return [pid, span, last = usage(pid), since = std::chrono::steady_clock::now()]() mutable {
        const auto now = usage(pid);
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
            return false;
        }
        return std::chrono::steady_clock::now() - since >= span;
    };
}

std::string property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom) {
    auto cookie = xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply) return {};
    std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// The atom of a name on the connection's server, 0 when the server does not answer.
xcb_atom_t intern(xcb_connection_t* connection, const std::string& name) {
    auto reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply) atom = reply->atom;
    free(reply);
    return atom;
}

// The connection to the test's X server, its root window and its _NET_WM_NAME atom, which
// stay the same for the whole test.
struct Screen {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netName = XCB_ATOM_NONE;
};

// _NET_WM_NAME, else WM_NAME (which Qt may leave empty without a locale).
std::string windowName(const Screen& screen, xcb_window_t window) {
    std::string name;
    if (screen.netName != XCB_ATOM_NONE) name = property(screen.connection, window, screen.netName);
    return name.empty() ? property(screen.connection, window, XCB_ATOM_WM_NAME) : name;
}

struct Shown {
    xcb_window_t window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Every viewable window named `name` anywhere under `parent`, with its place on the screen.
void findWindows(const Screen& screen, xcb_window_t parent, const std::string& name,
                 std::vector<Shown>& found) {
    xcb_connection_t* connection = screen.connection;
    auto tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
        auto attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable) continue;
        if (windowName(screen, children[i]) == name) {
            auto geometry = xcb_get_geometry_reply(
                connection, xcb_get_geometry(connection, children[i]), nullptr);
            auto place = xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, children[i], screen.root, 0, 0),
                nullptr);
            if (geometry && place)
                found.push_back(Shown{children[i], place->dst_x, place->dst_y, geometry->width,
                                      geometry->height});
            free(geometry);
            free(place);
        }
        findWindows(screen, children[i], name, found);
    }
    free(tree);
}

// A window named "Vostrel" of a width the predicate accepts.
template <class Accept>
std::optional<Shown> findVostrel(const Screen& screen, Accept accept) {
    std::vector<Shown> found;
    findWindows(screen, screen.root, "Vostrel", found);
    for (const Shown& shown : found)
        if (accept(shown)) return shown;
    return std::nullopt;
}

bool settingsWindow(const Shown& shown) {
    return shown.width == 860 && shown.height == 580;
}
bool trayPanel(const Shown& shown) {
    return shown.width == 266;
}
bool trayItem(const Shown& shown) {
    return shown.width > 1 && shown.width <= 64;
}

std::vector<fs::path> linkFolders(const fs::path& runtime) {
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtime, error))
        if (entry.is_directory() && std::regex_match(entry.path().filename().string(), uuid))
            found.push_back(entry.path());
    return found;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.start()) << session.error();
        char pattern[] = "/tmp/vostrel-ui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "config");
        fs::create_directories(root / "runtime");
        ::chmod((root / "runtime").c_str(), 0700);
        std::string error;
        ASSERT_TRUE(input.open(session.display(), error)) << error;
        screen =
            Screen{input.connection(), input.root(), intern(input.connection(), "_NET_WM_NAME")};
    }

    void TearDown() override {
        for (pid_t other : others) {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
        }
        if (program > 0) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        for (pid_t engine : engines(program)) ::kill(engine, SIGKILL);
        if (tray > 0) {
            ::kill(tray, SIGTERM);
            ::waitpid(tray, nullptr, 0);
        }
        std::error_code error;
        fs::remove_all(root, error);
    }

    pid_t spawn(const std::vector<std::string>& arguments) {
        std::vector<std::string> environment{
            "DISPLAY=" + session.display(), "QT_QPA_PLATFORM=xcb",
            "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "HOME=" + root.string(),
            "PATH=/usr/bin:/bin",
            // Under the sanitizer build this test is about the exit, not Qt's leaks at exit.
            "ASAN_OPTIONS=detect_leaks=0"};
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> env;
        for (auto& entry : environment) env.push_back(entry.data());
        env.push_back(nullptr);
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv;
        for (auto& entry : copies) argv.push_back(entry.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2,
                                         errorOutput.empty() ? "/dev/null" : errorOutput.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid, copies[0].c_str(), &actions, nullptr, argv.data(), env.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // The program's exit status once it has ended, or nothing while it runs.
    std::optional<int> exited() {
        int status = 0;
        if (::waitpid(program, &status, WNOHANG) != program) return std::nullopt;
        program = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void expectEngineRunning() {
        const fs::path runtime = root / "runtime";
        ASSERT_TRUE(eventually([&] { return engines(program).size() == 1; }))
            << "the engine was not started";
        ASSERT_EQ(linkFolders(runtime).size(), 1u);
        const fs::path folder = linkFolders(runtime).front();
        EXPECT_TRUE(fs::is_fifo(folder / "control"));
        EXPECT_TRUE(fs::is_fifo(folder / "status"));
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    void expectCleanEndOnSigterm() {
        const pid_t engine = engines(program).front();
        ASSERT_EQ(::kill(program, SIGTERM), 0);
        std::optional<int> status;
        ASSERT_TRUE(eventually([&] { return (status = exited()).has_value(); }))
            << "SIGTERM did not end the program";
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(linkFolders(root / "runtime").empty()) << "a link folder was left behind";
        EXPECT_TRUE(eventually([&] { return ::kill(engine, 0) != 0; }))
            << "the engine outlived the program";
    }

    // The program with no tray host: its settings window opens and the engine runs.
    void startWithoutTray() {
        program = spawn({VOSTREL_PROGRAM});
        ASSERT_GT(program, 0);
        ASSERT_TRUE(eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }))
            << "the settings window did not open";
        expectEngineRunning();
    }

    // trayer as the tray host, up once it owns the system tray selection; `tint` paints the
    // panel in one colour.
    void startTrayHost(const char* tint = nullptr) {
        std::vector<std::string> command{
            "/usr/bin/trayer", "--edge",   "top",     "--align", "right",
            "--widthtype",     "pixel",    "--width", "120",     "--heighttype",
            "pixel",           "--height", "24"};
        if (tint)
            command.insert(command.end(),
                           {"--transparent", "true", "--alpha", "0", "--tint", tint});
        tray = spawn(command);
        ASSERT_GT(tray, 0);
        // The tray host owns the system tray selection once it is up.
        xcb_connection_t* connection = input.connection();
        const std::string selection = "_NET_SYSTEM_TRAY_S0";
        auto atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, selection.size(), selection.c_str()),
            nullptr);
        ASSERT_NE(atom, nullptr);
        const xcb_atom_t trayAtom = atom->atom;
        free(atom);
        ASSERT_TRUE(eventually([&] {
            auto owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, trayAtom), nullptr);
            const bool owned = owner && owner->owner != XCB_NONE;
            free(owner);
            return owned;
        })) << "trayer did not start";
    }

    // A stored configuration past the walkthrough, as a returning user has.
    void storeSetUp() {
        Config config;
        config.setup = true;
        const auto bytes = encode(config, JsonLayout::compact);
        ASSERT_TRUE(bytes);
        const fs::path folder = root / "config" / "local.vostrel.Vostrel";
        fs::create_directories(folder);
        std::ofstream(folder / "settings", std::ios::binary) << bytes.value();
    }

    void click(int x, int y) {
        input.move(x, y);
        input.click(1);
    }

    void key(xcb_keysym_t symbol, bool down) {
        const auto code = input.keycode(symbol);
        ASSERT_NE(code, 0);
        input.key(code, down);
    }

    X11Session session;
    Injector input;
    Screen screen;
    fs::path root;
    pid_t program = -1;
    pid_t tray = -1;
    // Further launches a test made, ended at tear-down if they still run.
    std::vector<pid_t> others;
    // Added to the environment of every launch.
    std::vector<std::string> extraEnvironment;
    // Where launches write their standard error; nowhere when empty.
    std::string errorOutput;
};

// A new user who starts Vostrel meets its window on the walkthrough, whether the desktop has a
// tray or not (a 22-pixel icon is easy to miss).
TEST_F(ProgramTest, TheFirstLaunchOpensTheWindowWithATrayToo) {
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    program = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(program, 0);
    expectEngineRunning();
    EXPECT_TRUE(eventually([&] { return findVostrel(screen, trayItem).has_value(); }))
        << "no tray item";
    EXPECT_TRUE(eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }))
        << "the first launch did not open the window";
    expectCleanEndOnSigterm();
}

TEST_F(ProgramTest, WithoutATrayTheWindowOpensAndSigtermStopsTheEngine) {
    ASSERT_NO_FATAL_FAILURE(startWithoutTray());
    // The window carries the application icon, its smallest size first.
    const auto window = findVostrel(screen, settingsWindow);
    ASSERT_TRUE(window.has_value());
    const std::string icon =
        property(screen.connection, window->window, intern(screen.connection, "_NET_WM_ICON"));
    ASSERT_GE(icon.size(), 8u) << "the window has no icon";
    std::uint32_t size[2];
    std::memcpy(size, icon.data(), sizeof size);
    EXPECT_EQ(size[0], 16u);
    EXPECT_EQ(size[1], 16u);
    expectCleanEndOnSigterm();
}

// The X server going away under both programs ends them as SIGTERM does: the engine stopped,
// its link folder and the instance socket removed, status 0, and one line on standard error.
// The lock file stays, as after SIGTERM: removing it
// could let a launch that opened it meanwhile hold a lock nobody else sees.
TEST_F(ProgramTest, LosingTheDisplayEndsAsSigtermDoes) {
    errorOutput = (root / "errors").string();
    ASSERT_NO_FATAL_FAILURE(startWithoutTray());
    const pid_t engine = engines(program).front();
    const fs::path runtime = root / "runtime";
    ASSERT_TRUE(fs::is_socket(runtime / "local.vostrel.Vostrel.instance"));
    session.stop();
    std::optional<int> status;
    ASSERT_TRUE(eventually([&] { return (status = exited()).has_value(); }))
        << "the program outlived its display";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(eventually([&] { return ::kill(engine, 0) != 0; }))
        << "the engine outlived the program";
    EXPECT_TRUE(linkFolders(runtime).empty()) << "a link folder was left behind";
    EXPECT_FALSE(fs::exists(runtime / "local.vostrel.Vostrel.instance"));
    std::ifstream errors(errorOutput);
    std::vector<std::string> lines;
    for (std::string line; std::getline(errors, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines.front(), "Vostrel lost its X display and quit.");
}

// A stored entry that is no file to read (a FIFO, a link to a device) neither holds the start
// of either program nor is replaced; what killed writes left in the folder is gone.
TEST_F(ProgramTest, OddStoredEntriesNeitherStallTheStartNorAreReplaced) {
    const fs::path folder = root / "config" / "local.vostrel.Vostrel";
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "settings").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder / "unreadableBackup");
    std::ofstream(folder / ".settings.a1B2c3") << "cut short";
    ASSERT_NO_FATAL_FAILURE(startWithoutTray());
    EXPECT_FALSE(fs::exists(folder / ".settings.a1B2c3"));
    expectCleanEndOnSigterm();
    EXPECT_TRUE(fs::is_fifo(folder / "settings"));
    EXPECT_EQ(fs::read_symlink(folder / "unreadableBackup"), "/dev/zero");
}

// At login the panel may come up after the program: the item joins the tray once it does.
TEST_F(ProgramTest, ATrayThatAppearsLaterGetsTheItem) {
    ASSERT_NO_FATAL_FAILURE(startWithoutTray());
    ASSERT_FALSE(findVostrel(screen, trayItem).has_value());

    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    std::optional<Shown> item;
    ASSERT_TRUE(eventually([&] { return (item = findVostrel(screen, trayItem)).has_value(); }))
        << "the item did not join the tray";
    click(item->x + item->width / 2, item->y + item->height / 2);
    EXPECT_TRUE(eventually([&] { return findVostrel(screen, trayPanel).has_value(); }))
        << "the panel did not open";
    expectCleanEndOnSigterm();
}

// The login item's start: with the panel's tray coming 3 s after the program, the item joins
// it and no window is shown.
TEST_F(ProgramTest, AStartAtLoginWaitsForATrayThatComesLater) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    extraEnvironment.push_back("VOSTREL_LOGIN_WAIT_MS=6000");
    program = spawn({VOSTREL_PROGRAM, "--at-login"});
    ASSERT_GT(program, 0);
    expectEngineRunning();
    // Until the tray comes, nothing is shown.
    EXPECT_FALSE(eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }, 3s));
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    EXPECT_TRUE(eventually([&] { return findVostrel(screen, trayItem).has_value(); }))
        << "the item did not join the tray";
    // Past the end of the wait, still no window.
    EXPECT_FALSE(eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }, 5s));
    expectCleanEndOnSigterm();
}

// With no tray coming the window shows once the wait is over; a start by the user shows it at
// once, whatever the wait is set to.
TEST_F(ProgramTest, WithoutATrayTheWindowShowsAfterTheLoginWaitOrAtOnce) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    extraEnvironment.push_back("VOSTREL_LOGIN_WAIT_MS=4000");
    for (const bool atLogin : {true, false}) {
        SCOPED_TRACE(atLogin ? "at login" : "by the user");
        std::vector<std::string> command{VOSTREL_PROGRAM};
        if (atLogin) command.push_back("--at-login");
        const auto started = std::chrono::steady_clock::now();
        program = spawn(command);
        ASSERT_GT(program, 0);
        ASSERT_TRUE(eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }))
            << "the window did not open";
        const auto took = std::chrono::steady_clock::now() - started;
        if (atLogin)
            EXPECT_GE(took, 4s);
        else
            EXPECT_LT(took, 3s);
        EXPECT_FALSE(findVostrel(screen, trayItem).has_value());
        expectEngineRunning();
        expectCleanEndOnSigterm();
    }
}

// An autostart entry written by an older version, without --at-login, is rewritten when the
// program starts.
TEST_F(ProgramTest, AnOldAutostartEntryGetsTheLoginFlagAtStart) {
    const fs::path entry = root / "config/autostart/local.vostrel.Vostrel.desktop";
    fs::create_directories(entry.parent_path());
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Vostrel\nExec=\""
                         << VOSTREL_PROGRAM << "\"\nX-GNOME-Autostart-enabled=true\n";
    ASSERT_NO_FATAL_FAILURE(startWithoutTray());
    std::ifstream in(entry);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find(std::string("\nExec=\"") + VOSTREL_PROGRAM + "\" --at-login\n"),
              std::string::npos)
        << text;
    expectCleanEndOnSigterm();
}

TEST_F(ProgramTest, WithATrayTheItemOpensThePanelAndCtrlQQuits) {
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    ASSERT_NO_FATAL_FAILURE(storeSetUp());

    program = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(program, 0);
    expectEngineRunning();
    std::optional<Shown> item;
    ASSERT_TRUE(eventually([&] { return (item = findVostrel(screen, trayItem)).has_value(); }))
        << "no tray item";
    // Give the settings window every chance to appear: with a tray it must not.
    EXPECT_FALSE(
        eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }, 1000ms));

    // A click on the item drops the panel down.
    click(item->x + item->width / 2, item->y + item->height / 2);
    std::optional<Shown> panel;
    ASSERT_TRUE(eventually([&] { return (panel = findVostrel(screen, trayPanel)).has_value(); }))
        << "the panel did not open";
    EXPECT_GE(panel->y, item->y + item->height) << "the panel is not below the item";

    // A second click closes it, a third opens it again.
    click(item->x + item->width / 2, item->y + item->height / 2);
    EXPECT_TRUE(eventually([&] { return !findVostrel(screen, trayPanel).has_value(); }))
        << "a click on the item did not close the panel";
    // A click inside the guard against the closing click (300 ms) does nothing: click until
    // one past it opens the panel, giving each a second to show it.
    ASSERT_TRUE(eventually([&] {
        click(item->x + item->width / 2, item->y + item->height / 2);
        return eventually([&] { return findVostrel(screen, trayPanel).has_value(); }, 1s);
    })) << "the panel did not open again";

    // Ctrl+Q in the panel quits the way SIGTERM does.
    const pid_t engine = engines(program).front();
    key(XK_Control_L, true);
    key(XK_q, true);
    key(XK_q, false);
    key(XK_Control_L, false);
    std::optional<int> status;
    ASSERT_TRUE(eventually([&] { return (status = exited()).has_value(); }))
        << "Ctrl+Q did not quit";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(linkFolders(root / "runtime").empty()) << "a link folder was left behind";
    EXPECT_TRUE(eventually([&] { return ::kill(engine, 0) != 0; }))
        << "the engine outlived the program";
}

// The names of a process's threads.
std::vector<std::string> threads(pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream file(entry.path() / "comm");
        std::string name;
        if (std::getline(file, name)) names.push_back(name);
    }
    return names;
}

// A returning user's start shows the tray item and starts the engine, and makes no view the
// user cannot see yet: the QML engine (whose type loader runs on a thread named QQmlThread)
// comes with the panel, at the first click on the item, which then opens it promptly.
TEST_F(ProgramTest, WithATrayNoViewIsMadeUntilTheItemIsClicked) {
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    program = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(program, 0);
    expectEngineRunning();
    std::optional<Shown> item;
    ASSERT_TRUE(eventually([&] { return (item = findVostrel(screen, trayItem)).has_value(); }))
        << "no tray item";
    const auto qml = [&] {
        const auto names = threads(program);
        return std::find(names.begin(), names.end(), "QQmlThread") != names.end();
    };
    // Watched through the start and the icon's recolourings at 0.3 and 1.5 s.
    EXPECT_FALSE(eventually(qml, 2000ms)) << "the views were loaded at start";

    const auto clicked = std::chrono::steady_clock::now();
    click(item->x + item->width / 2, item->y + item->height / 2);
    ASSERT_TRUE(eventually([&] { return findVostrel(screen, trayPanel).has_value(); }))
        << "the panel did not open";
    // The goal is 300 ms; the bound leaves room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, 1000ms);
    EXPECT_TRUE(qml());
    expectCleanEndOnSigterm();
}

// The grey levels of the screen's pixels in a rectangle.
std::vector<int> greys(xcb_connection_t* connection, xcb_window_t root, const Shown& area) {
    std::vector<int> out;
    auto* image = xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root,
                                                    area.x, area.y, area.width, area.height, ~0u),
                                      nullptr);
    if (!image) return out;
    const uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    for (int i = 0; i + 3 < length; i += 4)
        out.push_back((data[i] * 11 + data[i + 1] * 59 + data[i + 2] * 30) / 100);
    free(image);
    return out;
}

// The tray icon is drawn to show on its panel: light on a dark panel, dark on a light one,
// whatever the program's own palette.
TEST_F(ProgramTest, TheTrayIconFollowsThePanelNotThePalette) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    struct Seen {
        int background = 0;
        int ink = 0;
        // The pixels farthest on the other side of the background: a one-colour icon has
        // none, the white icon outlined in black (for a panel that could not be read) has both.
        int other = 0;
    };
    std::vector<Seen> seen;
    for (const char* tint : {"0x000000", "0xFFFFFF"}) {
        ASSERT_NO_FATAL_FAILURE(startTrayHost(tint));
        program = spawn({VOSTREL_PROGRAM});
        ASSERT_GT(program, 0);
        std::optional<Shown> item;
        ASSERT_TRUE(eventually([&] { return (item = findVostrel(screen, trayItem)).has_value(); }))
            << "no tray item";
        const auto look = [&] {
            std::vector<int> pixels = greys(screen.connection, screen.root, *item);
            if (pixels.empty()) return Seen{-1, -1, -1};
            std::sort(pixels.begin(), pixels.end());
            const int background = pixels[pixels.size() / 2];
            // The ink: the pixel farthest from the background.
            const int ink =
                std::abs(pixels.front() - background) > std::abs(pixels.back() - background)
                    ? pixels.front()
                    : pixels.back();
            const int other = ink == pixels.front() ? pixels.back() : pixels.front();
            return Seen{background, ink, other};
        };
        const bool dark = std::string(tint) == "0x000000";
        const auto fits = [&](Seen s) {
            return dark ? s.background < 80 && s.ink > 170 : s.background > 170 && s.ink < 80;
        };
        // The icon takes the panel's colour once the panel has placed it, and keeps it through
        // the later recolourings (at 0.3 and 1.5 s).
        EXPECT_TRUE(eventually([&] { return fits(look()); }));
        EXPECT_FALSE(eventually([&] { return !fits(look()); }, 2000ms));
        seen.push_back(look());
        ::kill(program, SIGTERM);
        ASSERT_TRUE(eventually([&] { return exited().has_value(); }));
        ::kill(tray, SIGTERM);
        ::waitpid(tray, nullptr, 0);
        tray = -1;
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(seen[0].background, 80) << "the dark panel is not dark";
    EXPECT_GT(seen[1].background, 170) << "the light panel is not light";
    EXPECT_GT(seen[0].ink, 170) << "the icon on the dark panel is not light";
    EXPECT_LT(seen[1].ink, 80) << "the icon on the light panel is not dark";
    // Drawn in the panel's colour, not the outlined white of an unread panel.
    EXPECT_GE(seen[0].other, seen[0].background - 12) << "the icon on the dark panel is outlined";
    EXPECT_LE(seen[1].other, seen[1].background + 12) << "the icon on the light panel is white";
}

TEST_F(ProgramTest, ASecondLaunchBringsTheRunningWindowForwardAndEnds) {
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    program = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(program, 0);
    expectEngineRunning();
    ASSERT_TRUE(eventually([&] { return findVostrel(screen, trayItem).has_value(); }));
    ASSERT_FALSE(findVostrel(screen, settingsWindow).has_value());

    const pid_t second = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(second, 0);
    int status = -1;
    ASSERT_TRUE(eventually([&] { return ::waitpid(second, &status, WNOHANG) == second; }))
        << "the second launch kept running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(engines(second).empty());
    EXPECT_TRUE(eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }))
        << "the running program did not show its window";
    EXPECT_EQ(engines(program).size(), 1u);
    expectCleanEndOnSigterm();
}

TEST_F(ProgramTest, AKilledProgramTakesItsEngineAlongAndTheNextCleansUp) {
    ASSERT_NO_FATAL_FAILURE(startWithoutTray());
    const pid_t engine = engines(program).front();
    const fs::path left = linkFolders(root / "runtime").front();
    // The engine is not our child: watch it through a process descriptor.
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, engine, 0));
    ASSERT_GE(watch, 0);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    pollfd ended{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ended, 1, 5000), 1) << "the engine outlived the program";
    const auto took = std::chrono::steady_clock::now() - killed;
    ::close(watch);
    RecordProperty(
        "engine_exit_us",
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    EXPECT_LT(took, 100ms);
    ::waitpid(program, nullptr, 0);
    program = -1;
    ASSERT_TRUE(fs::exists(left));
    ASSERT_TRUE(fs::exists(root / "runtime/local.vostrel.Vostrel.instance"));

    ASSERT_NO_FATAL_FAILURE(startWithoutTray());
    EXPECT_FALSE(fs::exists(left)) << "the dead program's link folder stayed";
    EXPECT_TRUE(fs::is_socket(root / "runtime/local.vostrel.Vostrel.instance"));
    expectCleanEndOnSigterm();
}

// Launches at the same moment: one program and one engine, however they interleave.
TEST_F(ProgramTest, LaunchesAtOnceGiveOneProgram) {
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    for (int round = 0; round < 3; ++round) {
        const pid_t first = spawn({VOSTREL_PROGRAM});
        const pid_t second = spawn({VOSTREL_PROGRAM});
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        others = {first, second};
        int status = -1;
        pid_t ended = -1;
        ASSERT_TRUE(eventually([&] {
            ended = ::waitpid(-1, &status, WNOHANG);
            return ended == first || ended == second;
        })) << "both launches kept running";
        EXPECT_TRUE(WIFEXITED(status)) << "round " << round;
        program = ended == first ? second : first;
        others.clear();
        ASSERT_TRUE(eventually([&] { return engines(program).size() == 1; }));
        EXPECT_FALSE(eventually([&] { return exited().has_value(); }, 1000ms))
            << "the remaining program ended";
        EXPECT_EQ(linkFolders(root / "runtime").size(), 1u);
        expectCleanEndOnSigterm();
    }
}

// A running program that cannot answer still is the one: a second launch ends and leaves the
// first its socket.
TEST_F(ProgramTest, ALaunchWhileTheProgramIsStoppedEnds) {
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    program = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(program, 0);
    expectEngineRunning();
    ASSERT_TRUE(eventually([&] { return findVostrel(screen, trayItem).has_value(); }));
    ASSERT_EQ(::kill(program, SIGSTOP), 0);
    const pid_t second = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(second, 0);
    others = {second};
    int status = -1;
    ASSERT_TRUE(eventually([&] { return ::waitpid(second, &status, WNOHANG) == second; }))
        << "the second launch kept running";
    others.clear();
    EXPECT_TRUE(engines(second).empty());
    ASSERT_EQ(::kill(program, SIGCONT), 0);

    // The first still takes a third launch's request.
    const pid_t third = spawn({VOSTREL_PROGRAM});
    ASSERT_GT(third, 0);
    others = {third};
    ASSERT_TRUE(eventually([&] { return ::waitpid(third, &status, WNOHANG) == third; }));
    others.clear();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(eventually([&] { return findVostrel(screen, settingsWindow).has_value(); }))
        << "the running program did not show its window";
    EXPECT_EQ(engines(program).size(), 1u);
    expectCleanEndOnSigterm();
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end with the given arguments and environment, both outputs read.
Finished runToEnd(const std::vector<std::string>& arguments, std::vector<std::string> environment) {
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> copies = arguments;
    copies.insert(copies.begin(), VOSTREL_PROGRAM);
    std::vector<char*> argv;
    for (auto& entry : copies) argv.push_back(entry.data());
    argv.push_back(nullptr);
    environment.push_back("PATH=/usr/bin:/bin");
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> env;
    for (auto& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, copies[0].c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    Finished finished;
    if (spawned != 0) return finished;
    // The outputs are short: read them in turn to the end, then the status.
    for (auto [fd, text] : {std::pair{out[0], &finished.out}, std::pair{err[0], &finished.err}}) {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, got);
        ::close(fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return finished;
}

// Asking for help or the version, or starting where there is no display, starts nothing:
// each ends at once with its text, and leaves no lock or link folder behind.
TEST(CommandLineTest, HelpVersionAndNoDisplayEndAtOnceWithTheirText) {
    char pattern[] = "/tmp/vostrel-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const std::string runtime = "XDG_RUNTIME_DIR=" + root.string();
    ::chmod(root.c_str(), 0700);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"--help"}, {"DISPLAY=:0"}, 0, "Usage: vostrel [--help | --version]", ""},
        {{"-h"}, {}, 0, "Usage: vostrel [--help | --version]", ""},
        {{"--version"}, {}, 0, "Vostrel 0.1.0\n", ""},
        {{"--frobnicate"},
         {},
         2,
         "",
         "vostrel: unknown argument '--frobnicate'. Try 'vostrel --help'.\n"},
        {{},
         {},
         1,
         "",
         "Vostrel needs a graphical session, and neither DISPLAY nor WAYLAND_DISPLAY is set.\n"},
        {{},
         {"DISPLAY=:97"},
         1,
         "",
         "Vostrel could not open the X display \":97\"; start it inside a graphical session.\n"},
    };
    for (const Case& test : cases) {
        std::vector<std::string> environment = test.environment;
        environment.push_back(runtime);
        environment.push_back("HOME=" + root.string());
        const Finished finished = runToEnd(test.arguments, environment);
        const std::string what = test.arguments.empty() ? "no arguments" : test.arguments[0];
        EXPECT_EQ(finished.status, test.status) << what;
        EXPECT_EQ(finished.out.substr(0, test.out.size()), test.out) << what;
        if (test.out.empty()) {
            EXPECT_EQ(finished.out, "") << what;
        }
        EXPECT_EQ(finished.err, test.err) << what;
        EXPECT_TRUE(fs::is_empty(root)) << what << " left files behind";
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// Resident figures of a process, in kB, and its threads.
struct Figures {
    long rss = 0;
    long anon = 0;
    long pss = 0;
    long threads = 0;
};

long field(const fs::path& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
    return -1;
}

Figures figures(pid_t pid) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    return {field(proc / "status", "VmRSS:"), field(proc / "status", "RssAnon:"),
            field(proc / "smaps_rollup", "Pss:"), field(proc / "status", "Threads:")};
}

// Asks the window manager to close a window, as its close button does.
void closeWindow(const Screen& screen, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = intern(screen.connection, "_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;
    xcb_send_event(screen.connection, 0, screen.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(screen.connection);
}

// What the program holds all day: with only the tray, and after the window was opened from a
// second launch and closed again; and how long that first open took. Measured for the program
// as built (software renderer, window released on close), for it on Qt Quick's default
// renderer, and, when VOSTREL_BEFORE_PROGRAM names one, for another build, all the same way.
TEST_F(ProgramTest, MemoryWithTheWindowClosed) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    ASSERT_NO_FATAL_FAILURE(startTrayHost());
    struct Variant {
        std::string name;
        std::string program;
        std::vector<std::string> environment;
    };
    std::vector<Variant> variants{{"software renderer", VOSTREL_PROGRAM, {}},
                                  {"default renderer", VOSTREL_PROGRAM, {"QT_QUICK_BACKEND=rhi"}}};
    if (const char* before = std::getenv("VOSTREL_BEFORE_PROGRAM"))
        variants.push_back({"before", before, {}});
    struct Seen {
        Figures tray;
        Figures closed;
        long openMs = 0;
    };
    std::vector<Seen> seen;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        extraEnvironment = variant.environment;
        program = spawn({variant.program});
        ASSERT_GT(program, 0);
        ASSERT_TRUE(eventually([&] { return findVostrel(screen, trayItem).has_value(); }));
        ASSERT_TRUE(eventually(quietFor(program))) << "the start never settled";
        Seen figure;
        figure.tray = figures(program);

        const auto asked = std::chrono::steady_clock::now();
        const pid_t second = spawn({variant.program});
        std::optional<Shown> window;
        ASSERT_TRUE(eventually(
            [&] { return (window = findVostrel(screen, settingsWindow)).has_value(); }, 10s));
        figure.openMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - asked)
                            .count();
        ::waitpid(second, nullptr, 0);
        ASSERT_TRUE(eventually(quietFor(program))) << "the open window never settled";
        // The window manager's frame holds the client window; close the client.
        closeWindow(screen, window->window);
        ASSERT_TRUE(eventually([&] { return !findVostrel(screen, settingsWindow).has_value(); }));
        ASSERT_TRUE(eventually(quietFor(program))) << "the closed window never settled";
        figure.closed = figures(program);
        seen.push_back(figure);
        ::kill(program, SIGTERM);
        ASSERT_TRUE(eventually([&] { return exited().has_value(); }));
    }
    std::printf("%-18s %10s %10s %10s %8s | %10s %10s %10s %8s | %8s\n", "", "tray RSS", "RssAnon",
                "PSS", "threads", "closed RSS", "RssAnon", "PSS", "threads", "open ms");
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        std::printf("%-18s %10ld %10ld %10ld %8ld | %10ld %10ld %10ld %8ld | %8ld\n",
                    variants[i].name.c_str(), s.tray.rss, s.tray.anon, s.tray.pss, s.tray.threads,
                    s.closed.rss, s.closed.anon, s.closed.pss, s.closed.threads, s.openMs);
        RecordProperty(variants[i].name + " closed RSS kB", static_cast<int>(s.closed.rss));
        RecordProperty(variants[i].name + " closed RssAnon kB", static_cast<int>(s.closed.anon));
    }
    // The software renderer is what makes the difference all day: no GL driver, no threads
    // of its own.
    EXPECT_LE(seen[0].closed.rss * 10, seen[1].closed.rss * 7);
    EXPECT_LE(seen[0].closed.anon * 10, seen[1].closed.anon * 7);
    EXPECT_LE(seen[0].closed.threads, seen[1].closed.threads);
    // Each show builds the window anew (the goal is 300 ms; the bound leaves room for a busy
    // machine).
    EXPECT_LT(seen[0].openMs, 1000);
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

double msBetween(std::chrono::steady_clock::time_point from,
                 std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// From the launch of a returning user's program to its tray item's dock request and first
// pixels in a tray (TrayHost), and to its engine's process; then the first click on the item
// to the panel on screen and a second launch to the settings window on screen, in turns first
// (the first view the program builds) and second. For the program as built and, when
// VOSTREL_BEFORE_PROGRAM names another build, for that one, launched alternately.
// VOSTREL_STARTUP_LAUNCHES sets the launches of each (10). bench/ui/startup.sh runs it.
TEST_F(ProgramTest, DISABLED_StartUpToTheTrayIcon) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    TrayHost host;
    std::string error;
    ASSERT_TRUE(host.start(session.display(), error)) << error;
    // A session bus as a desktop has; without one every launch would try to start its own.
    const fs::path bus = root / "bus";
    others.push_back(spawn(
        {"/usr/bin/dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus.string()}));
    ASSERT_TRUE(eventually([&] { return fs::exists(bus); })) << "no session bus";
    extraEnvironment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.string());
    struct Variant {
        std::string name;
        std::string program;
    };
    std::vector<Variant> variants{{"as built", VOSTREL_PROGRAM}};
    if (const char* before = std::getenv("VOSTREL_BEFORE_PROGRAM"))
        variants.insert(variants.begin(), {"before", before});
    int launches = 10;
    if (const char* count = std::getenv("VOSTREL_STARTUP_LAUNCHES")) launches = std::atoi(count);
    struct Samples {
        std::vector<double> docked, painted, engine, panelFirst, panelSecond, windowFirst,
            windowSecond;
    };
    std::vector<Samples> samples(variants.size());
    using Clock = std::chrono::steady_clock;
    for (int round = 0; round < launches; ++round) {
        for (std::size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE(variants[v].name);
            Samples& out = samples[v];
            host.reset();
            const auto launched = Clock::now();
            program = spawn({variants[v].program});
            ASSERT_GT(program, 0);
            std::optional<Clock::time_point> engine;
            ASSERT_TRUE(whenTrue(
                [&] {
                    if (!engine && engines(program).size() == 1) engine = Clock::now();
                    return engine && host.painted();
                },
                15s, 1ms))
                << "no tray icon or no engine";
            out.docked.push_back(msBetween(launched, *host.docked()));
            out.painted.push_back(msBetween(launched, *host.painted()));
            out.engine.push_back(msBetween(launched, *engine));
            // Everything the start left for later is done.
            ASSERT_TRUE(eventually(quietFor(program)));
            const auto item = findVostrel(screen, trayItem);
            ASSERT_TRUE(item.has_value());
            const auto openPanel = [&] {
                const auto clicked = Clock::now();
                click(item->x + item->width / 2, item->y + item->height / 2);
                const auto shown =
                    whenTrue([&] { return findVostrel(screen, trayPanel).has_value(); }, 10s, 1ms);
                EXPECT_TRUE(shown) << "the panel did not open";
                return shown ? msBetween(clicked, *shown) : 0.0;
            };
            const auto openWindow = [&] {
                const auto asked = Clock::now();
                const pid_t second = spawn({variants[v].program});
                const auto shown =
                    whenTrue([&] { return findVostrel(screen, settingsWindow).has_value(); }, 10s,
                             1ms);
                EXPECT_TRUE(shown) << "the window did not open";
                ::waitpid(second, nullptr, 0);
                return shown ? msBetween(asked, *shown) : 0.0;
            };
            if (round % 2 == 0) {
                out.panelFirst.push_back(openPanel());
                ASSERT_TRUE(eventually(quietFor(program, 300ms)));
                out.windowSecond.push_back(openWindow());
            } else {
                out.windowFirst.push_back(openWindow());
                ASSERT_TRUE(eventually(quietFor(program, 300ms)));
                out.panelSecond.push_back(openPanel());
            }
            ::kill(program, SIGTERM);
            ASSERT_TRUE(eventually([&] { return exited().has_value(); }));
        }
    }
    std::printf(
        "ms, median [min-max] over %d launches (panel and window: first or second view "
        "made, half of them each)\n",
        launches);
    std::printf("%-10s %-20s %-20s %-20s %-20s %-20s %-20s %-20s\n", "", "dock request",
                "icon painted", "engine process", "panel first", "panel second", "window first",
                "window second");
    for (std::size_t v = 0; v < variants.size(); ++v) {
        std::printf("%-10s", variants[v].name.c_str());
        const Samples& s = samples[v];
        for (const auto* values : {&s.docked, &s.painted, &s.engine, &s.panelFirst, &s.panelSecond,
                                   &s.windowFirst, &s.windowSecond}) {
            const Spread f = spread(*values);
            char cell[32];
            std::snprintf(cell, sizeof cell, "%.0f [%.0f-%.0f]", f.median, f.low, f.high);
            std::printf(" %-20s", cell);
        }
        std::printf("\n");
    }
}

// What a click costs the program while its window is open: the engine reports each press and
// release of the side button, which lights its key on the drawn mouse. N clicks at a person's
// pace, less the same time idle, on the Mouse page and, as the floor that no drawing is part of,
// on the General page; for the program as built and, when VOSTREL_BEFORE_PROGRAM names one,
// another build, all measured the same way. Run by bench/e2e/window_clicks.sh.
TEST_F(ProgramTest, DISABLED_CpuPerClickWithTheWindowOpen) {
    ASSERT_NO_FATAL_FAILURE(storeSetUp());
    const char* count = std::getenv("VOSTREL_CLICKS");
    const int clicks = count ? std::max(1, std::atoi(count)) : 300;
    constexpr auto half = 60ms;
    struct Variant {
        std::string name;
        std::string program;
        bool general = false;
    };
    std::vector<Variant> variants{{"as built", VOSTREL_PROGRAM},
                                  {"as built, General", VOSTREL_PROGRAM, true}};
    if (const char* before = std::getenv("VOSTREL_BEFORE_PROGRAM")) {
        variants.push_back({"before", before});
        variants.push_back({"before, General", before, true});
    }
    std::printf("%-18s %8s %12s %12s %14s\n", "", "clicks", "idle ms", "clicks ms", "ms per click");
    for (const auto& [name, path, general] : variants) {
        SCOPED_TRACE(name);
        program = spawn({path});
        ASSERT_GT(program, 0);
        std::optional<Shown> window;
        ASSERT_TRUE(
            eventually([&] { return (window = findVostrel(screen, settingsWindow)).has_value(); }));
        ASSERT_EQ(engines(program).size(), 1u);
        ASSERT_TRUE(eventually(quietFor(program)));
        // The sidebar's General entry, 155 below the window's top.
        if (general) click(window->x + 60, window->y + 155);
        // Over the page title, where a side button does nothing in the window itself.
        input.move(window->x + 400, window->y + 20);
        input.sync();
        ASSERT_TRUE(eventually(quietFor(program)));
        const auto pace = [&](bool press) {
            for (int i = 0; i < clicks; ++i) {
                if (press) input.button(8, true);
                input.sync();
                std::this_thread::sleep_for(half);
                if (press) input.button(8, false);
                input.sync();
                std::this_thread::sleep_for(half);
            }
        };
        const auto ms = [](unsigned long long ns) { return static_cast<double>(ns) / 1e6; };
        const double start = ms(cpuNanoseconds(program));
        pace(false);
        const double idle = ms(cpuNanoseconds(program)) - start;
        const double before = ms(cpuNanoseconds(program));
        pace(true);
        // Until the last release has been drawn.
        ASSERT_TRUE(eventually(quietFor(program, 300ms)));
        const double clicked = ms(cpuNanoseconds(program)) - before;
        const double perClick = (clicked - idle) / clicks;
        std::printf("%-18s %8d %12.2f %12.2f %14.3f\n", name.c_str(), clicks, idle, clicked,
                    perClick);
        RecordProperty(name + " us per click", static_cast<int>(perClick * 1000));
        // The presses reached the program: it did more than idle.
        EXPECT_GT(clicked, idle);
        const std::vector<pid_t> engine = engines(program);
        ::kill(program, SIGTERM);
        ASSERT_TRUE(eventually([&] { return exited().has_value(); }));
        for (pid_t left : engine) ::kill(left, SIGKILL);
    }
}

}  // namespace
}  // namespace vostrel::testing
