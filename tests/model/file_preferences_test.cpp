/*
 * Runs FilePreferences against real files in a temporary folder. The store keeps one file per key
 * in a folder that it makes when something is first set, and the tests look at the result both
 * through the store and directly on disk. They cover exact bytes, replacement, a second reader,
 * permissions, removal, refused keys and a folder that cannot be made. The last test concerns the
 * default folder, which depends on environment variables shared by the whole process.
 */
#include "platform/prefs/file_preferences.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vostrel {
namespace {

namespace fs = std::filesystem;

// Gives each test its own root folder. The preferences folder below it is deliberately not
// created, since making it is the store's task.
class FilePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps tests within one run
        // apart.
        root_ = fs::path(::testing::TempDir()) /
                ("prefs-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so files of an earlier run that was cut off may still be here.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // Runs after a failed ASSERT as well, so the files do not pile up.
    void TearDown() override { fs::remove_all(root_); }

    // Two levels below the root, neither of which exists at first, so the store has to create a
    // parent too.
    fs::path folder() const { return root_ / "config" / "local.vostrel.Vostrel"; }

    // Reads the file without the store, as an independent check of its contents. A missing file
    // gives an empty string, so existence has to be tested separately.
    std::string fileText(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root_;
};

// Reading and flushing an unused store must leave no trace on disk, not even the folder.
TEST_F(FilePreferencesTest, MissingEntryIsNothing) {
    FilePreferences preferences(folder());
    EXPECT_EQ(preferences.data("settings"), std::nullopt);
    EXPECT_TRUE(preferences.flush().ok());
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(FilePreferencesTest, HoldsTheBytesExactlyInOneFilePerKey) {
    // The length is explicit because the text contains a NUL. 13 counts the twelve bytes written
    // out and the literal's closing NUL, so the value also ends in one.
    const std::string bytes("{\"a\":1}\n\0\xFF\r\n", 13);
    FilePreferences preferences(folder());
    ASSERT_TRUE(preferences.set("settings", bytes).ok());
    ASSERT_TRUE(preferences.set("unreadableBackup", "").ok());
    EXPECT_EQ(preferences.data("settings"), bytes);
    // An empty value is a stored entry: the answer is "", not the nullopt of a missing key.
    EXPECT_EQ(preferences.data("unreadableBackup"), "");
    EXPECT_EQ(fileText(folder() / "settings"), bytes);
    EXPECT_TRUE(fs::exists(folder() / "unreadableBackup"));
}

TEST_F(FilePreferencesTest, ReplacesWholeAndLeavesNoTemporaryFiles) {
    FilePreferences preferences(folder());
    // Long first, then short: writing over the old file without cutting it would leave most of the
    // 100000 bytes behind "short".
    ASSERT_TRUE(preferences.set("settings", std::string(100000, 'x')).ok());
    ASSERT_TRUE(preferences.set("settings", "short").ok());
    ASSERT_TRUE(preferences.flush().ok());
    EXPECT_EQ(preferences.data("settings"), "short");
    // The loop alone would also pass on an empty folder, so the files are counted.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder())) {
        EXPECT_EQ(entry.path().filename(), "settings");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Two stores share one folder, and the reader has already asked before the entry exists. The order
// is set, flush, then refresh on the other side; the second round shows that a value already seen
// is replaced as well.
TEST_F(FilePreferencesTest, ReadersSeeWhatTheWriterFlushed) {
    FilePreferences writer(folder());
    FilePreferences reader(folder());
    EXPECT_EQ(reader.data("settings"), std::nullopt);
    ASSERT_TRUE(writer.set("settings", "one").ok());
    ASSERT_TRUE(writer.flush().ok());
    reader.refresh();
    EXPECT_EQ(reader.data("settings"), "one");
    ASSERT_TRUE(writer.set("settings", "two").ok());
    ASSERT_TRUE(writer.flush().ok());
    reader.refresh();
    EXPECT_EQ(reader.data("settings"), "two");
}

TEST_F(FilePreferencesTest, CreatesAPrivateFolderAndPrivateFiles) {
    FilePreferences preferences(folder());
    ASSERT_TRUE(preferences.set("settings", "x").ok());
    struct stat info {};
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 for the folder, 0600 for
    // the file, so access is the owner's alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder() / "settings").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FilePreferencesTest, RemovesEntries) {
    FilePreferences preferences(folder());
    ASSERT_TRUE(preferences.set("settings", "x").ok());
    EXPECT_TRUE(preferences.remove("settings").ok());
    EXPECT_EQ(preferences.data("settings"), std::nullopt);
    // Removing what is no longer there counts as success.
    EXPECT_TRUE(preferences.remove("settings").ok());
}

TEST_F(FilePreferencesTest, RefusesKeysThatAreNotPlainFileNames) {
    FilePreferences preferences(folder());
    // A key becomes a file name, so it must not be empty, name a folder, contain a slash or start
    // with a dot. All three operations refuse such keys.
    for (const char* key : {"", ".", "..", "../settings", "a/b", ".hidden"}) {
        EXPECT_FALSE(preferences.set(key, "x").ok()) << key;
        EXPECT_FALSE(preferences.remove(key).ok()) << key;
        EXPECT_EQ(preferences.data(key), std::nullopt) << key;
    }
    // This is where "../settings" would have landed, one level above the store's folder.
    EXPECT_FALSE(fs::exists(root_ / "config" / "settings"));
}

TEST_F(FilePreferencesTest, ReportsAFolderThatCannotBeMade) {
    // The temporary stream closes at the end of the statement. A plain file in place of a parent
    // folder stops its creation even for a privileged user, whom permission bits would not stop.
    std::ofstream(root_ / "config") << "a file where the folder should be";
    FilePreferences preferences(folder());
    auto written = preferences.set("settings", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().description.empty());
    EXPECT_EQ(preferences.data("settings"), std::nullopt);
}

TEST_F(FilePreferencesTest, DefaultFolderFollowsXdgConfigHome) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copies the text, because later setenv calls may invalidate the pointers from getenv.
    const std::string config = savedConfig ? savedConfig : "";
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(FilePreferences::defaultFolder(),
              fs::path("/somewhere/config/local.vostrel.Vostrel"));
    // A relative value is ignored, as the base directory rules say.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/someone", 1);
    // With the relative value ignored, HOME plus ".config" is used.
    EXPECT_EQ(FilePreferences::defaultFolder(),
              fs::path("/home/someone/.config/local.vostrel.Vostrel"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FilePreferences::defaultFolder(),
              fs::path("/home/someone/.config/local.vostrel.Vostrel"));

    // The variable is unset at this point, so it needs setting just when it existed before. HOME
    // still holds the test's value and must be unset in the other case. The checks above do not
    // stop the test on failure, so this is reached.
    if (savedConfig) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
}  // namespace vostrel
