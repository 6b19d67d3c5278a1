// What the broker passes on to the engine, and where it will start it from.
#include <gtest/gtest.h>

#include <map>

#include "platform/broker/start.hpp"

namespace vostrel::broker {
namespace {

// Checks what is decided before the engine is started, using literal input only. passedOn and
// allowedEnvironment pick the variables, engineArguments accepts or rejects a command line as a
// whole, and trustedEngine derives the engine's path from the broker's. The last one asks about
// files through a StatOf callable, so a map from path to struct stat takes the place of the disk;
// its refusals come from one changed entry or from a different broker path.
TEST(BrokerStart, OnlyTheListedVariablesArePassedOn) {
    // Names must match in full and in case: DISPLAYX and xdg_runtime_dir fail, as do the bare
    // prefixes XDG_ and LC_. An entry needs a name and an equals sign, but its value may be empty,
    // as in "HOME=".
    const struct {
        const char* entry;
        bool passed;
    } cases[] = {
        {"DISPLAY=:0", true},
        {"WAYLAND_DISPLAY=wayland-1", true},
        {"XAUTHORITY=/run/user/1000/xauth", true},
        {"XDG_RUNTIME_DIR=/run/user/1000", true},
        {"XDG_SESSION_TYPE=wayland", true},
        {"XDG_CURRENT_DESKTOP=sway", true},
        {"SWAYSOCK=/run/user/1000/sway.sock", true},
        {"HYPRLAND_INSTANCE_SIGNATURE=abc", true},
        {"KDE_SESSION_VERSION=6", true},
        {"HOME=/home/ann", true},
        {"PATH=/usr/bin:/bin", true},
        {"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus", true},
        {"LANG=de_DE.UTF-8", true},
        {"LANGUAGE=de", true},
        {"LC_ALL=C.UTF-8", true},
        {"VOSTREL_INPUT=evdev", true},
        {"HOME=", true},
        {"LD_PRELOAD=/tmp/marker.so", false},
        {"LD_LIBRARY_PATH=/tmp", false},
        {"LD_AUDIT=/tmp/marker.so", false},
        {"QT_PLUGIN_PATH=/tmp", false},
        {"QT_QPA_PLATFORM_PLUGIN_PATH=/tmp", false},
        {"GIO_EXTRA_MODULES=/tmp", false},
        {"GTK_MODULES=marker", false},
        {"GCONV_PATH=/tmp", false},
        {"PYTHONPATH=/tmp", false},
        {"VOSTREL_BROKER=3", false},
        {"XDG_=x", false},
        {"LC_=x", false},
        {"XDG_RUNTIME_DIR", false},
        {"=DISPLAY", false},
        {"DISPLAYX=:0", false},
        {"xdg_runtime_dir=/tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(passedOn(c.entry), c.passed) << c.entry;
    // Ends with a null pointer, as environ does. The entries that pass keep their order.
    const char* environment[] = {"LD_PRELOAD=/x.so", "HOME=/home/ann", "QT_PLUGIN_PATH=/p",
                                 "DISPLAY=:1", nullptr};
    EXPECT_EQ(allowedEnvironment(environment),
              (std::vector<std::string>{"HOME=/home/ann", "DISPLAY=:1"}));
    EXPECT_TRUE(allowedEnvironment(nullptr).empty());
}

TEST(BrokerStart, OnlyTheMainProgramsArgumentsAreTaken) {
    const std::string uuid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    using Words = std::vector<std::string>;
    // The last three words must be --vostrel, a number and a UUID, with only --input=evdev or
    // --input=x11 before them, repeated or not. The number takes no sign, leading zero or letter,
    // and eleven digits are too many. The UUID may be in either case but needs its hyphens and
    // full length.
    const struct {
        Words words;
        bool taken;
    } cases[] = {
        {{"--vostrel", "1234", uuid}, true},
        {{"--input=evdev", "--vostrel", "1234", uuid}, true},
        {{"--input=x11", "--input=evdev", "--vostrel", "1", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"},
         true},
        {{}, false},
        {{"--vostrel", "1234"}, false},
        {{"--vostrel", "1234", uuid, "more"}, false},
        {{"--broker=3", "--vostrel", "1234", uuid}, false},
        {{"--input=wayland", "--vostrel", "1234", uuid}, false},
        {{"-platformpluginpath", "/tmp", "--vostrel", "1234", uuid}, false},
        {{"--vostrel", "+1234", uuid}, false},
        {{"--vostrel", "0123", uuid}, false},
        {{"--vostrel", "12a4", uuid}, false},
        {{"--vostrel", "", uuid}, false},
        {{"--vostrel", "12345678901", uuid}, false},
        {{"--vostrel", "1234", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F"}, false},
        {{"--vostrel", "1234", "0F1E2D3C_4B5A-6978-8796-A5B4C3D2E1F0"}, false},
        {{"--vostrel", "1234", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG"}, false},
        {{"--vostrel", "1234", "../../../../tmp/x-4B5A-6978-8796-A5B4C3"}, false},
    };
    for (const auto& c : cases) {
        const auto taken = engineArguments(c.words);
        EXPECT_EQ(taken.has_value(), c.taken) << testing::PrintToString(c.words);
        if (taken) {
            // Accepted words come back unchanged: a lower-case UUID stays lower case and a
            // repeated --input stays repeated.
            EXPECT_EQ(*taken, c.words);
        }
    }
}

struct stat entry(uid_t owner, mode_t mode) {
    struct stat status {};
    status.st_uid = owner;
    status.st_mode = mode;
    return status;
}

TEST(BrokerStart, TheEngineOnlyFromFoldersOnlyRootMayChange) {
    const std::string helpers = "/usr/lib/vostrel/Vostrel.app/Contents/Helpers";
    const std::string engine = helpers + "/Vostrel Mouse.app/Contents/MacOS/Vostrel Mouse";
    // Builds a tree that is accepted: the engine file and every folder above it up to "/", all
    // owned by root and writable by root alone.
    auto installed = [&] {
        std::map<std::string, struct stat> tree;
        std::string folder = engine.substr(0, engine.rfind('/'));
        tree[engine] = entry(0, S_IFREG | 0755);
        for (;;) {
            tree[folder] = entry(0, S_IFDIR | 0755);
            if (folder == "/") break;
            const auto slash = folder.rfind('/');
            // For "/usr" the last slash is at 0, and substr(0, 0) would give an empty string that
            // never equals "/", so the loop would not end.
            folder = slash == 0 ? "/" : folder.substr(0, slash);
        }
        return tree;
    };
    auto statOf = [](const std::map<std::string, struct stat>& tree) -> StatOf {
        // The callable holds its own copy of the tree, so it does not depend on the map passed in.
        // A path not in the tree gives nullopt, as a missing file.
        return [tree](const std::string& path) -> std::optional<struct stat> {
            const auto it = tree.find(path);
            if (it == tree.end()) return std::nullopt;
            return it->second;
        };
    };
    const std::string broker = helpers + "/vostrel-input";
    // The tree has no entry for the broker itself, so only the engine and its folders decide the
    // result.
    EXPECT_EQ(trustedEngine(broker, statOf(installed())), engine);

    // Each case spoils one entry. Mode 0775 adds writing for the group and 0757 for others, and
    // the sticky bit in 01777 does not excuse the latter. The link cases need a callable that
    // reports the link itself, as lstat does.
    const struct {
        const char* what;
        std::string path;
        std::optional<struct stat> status;
    } spoiled[] = {
        {"the engine belongs to the user", engine, entry(1000, S_IFREG | 0755)},
        {"the engine may be written by the group", engine, entry(0, S_IFREG | 0775)},
        {"the engine may be written by anyone", engine, entry(0, S_IFREG | 0757)},
        {"the engine is a link", engine, entry(0, S_IFLNK | 0777)},
        {"the engine is a folder", engine, entry(0, S_IFDIR | 0755)},
        {"no engine", engine, std::nullopt},
        {"the helpers folder belongs to the user", helpers, entry(1000, S_IFDIR | 0755)},
        {"/usr/lib may be written by anyone", "/usr/lib", entry(0, S_IFDIR | 01777)},
        {"the root may be written by the group", "/", entry(0, S_IFDIR | 0775)},
        {"a folder is a link", "/usr/lib/vostrel", entry(0, S_IFLNK | 0777)},
    };
    for (const auto& c : spoiled) {
        auto tree = installed();
        if (c.status)
            tree[c.path] = *c.status;
        else
            tree.erase(c.path);
        EXPECT_EQ(trustedEngine(broker, statOf(tree)), std::nullopt) << c.what;
    }
    // A bare name without a folder is refused, and so below is a path with "..", though it would
    // resolve to the same folder.
    EXPECT_EQ(trustedEngine("vostrel-input", statOf(installed())), std::nullopt);
    EXPECT_EQ(trustedEngine(helpers + "/../Helpers/vostrel-input", statOf(installed())),
              std::nullopt);
}

}  // namespace
}  // namespace vostrel::broker
