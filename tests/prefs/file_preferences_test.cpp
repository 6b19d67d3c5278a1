/*
 * Exercises a key and value store that keeps each value in a file named after its key, against
 * real folders, pipes, locks and processes. Each fixture test gets its own root, and the store's
 * folder below it does not exist until a test or a successful write makes it. The later tests
 * cover what happens when things go wrong: entries that are not regular files, huge or unreadable
 * ones, writers killed midway, and a folder that refuses writes. In that last case the value goes
 * to a session folder, which readers share by being given the same path.
 */
#include "platform/prefs/file_preferences.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "model/json.hpp"
#include "model/store.hpp"
#include "refusing_folder.hpp"

namespace vostrel {
namespace {

namespace fs = std::filesystem;
using testing::RefusingFolder;

class FilePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps tests of one run
        // apart. A parameterized name holds a slash, as in IsRefusedAtOnceWithoutBeingRead/0, so
        // the root can be two levels deep and needs create_directories.
        root_ = fs::path(::testing::TempDir()) /
                ("prefs-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Two levels below the root, neither made by SetUp, so a test that writes also checks that
    // missing parents are created. Tests that place entries by hand must create it first.
    fs::path folder() const { return root_ / "config" / "local.vostrel.Vostrel"; }

    // Reads the file directly, so what is on disk is checked apart from what the store's own
    // data() answers.
    std::string fileText(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root_;
};

// Default bound for found(), well above the size of each value the tests read back through it.
constexpr std::size_t limit = 4'000'000;

// What a read found: the bytes, "(none)" for no entry, "(error)" for an entry that cannot be read.
std::string found(const Preferences& preferences, std::string_view key, std::size_t most = limit) {
    auto read = preferences.data(key, most);
    if (!read.ok()) return "(error)";
    return read.value().value_or("(none)");
}

TEST_F(FilePreferencesTest, MissingEntryIsNothing) {
    FilePreferences preferences(folder());
    EXPECT_EQ(found(preferences, "settings"), "(none)");
    EXPECT_TRUE(preferences.flush().ok());
    // Neither a read nor a flush with nothing set may create the folder as a side effect.
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(FilePreferencesTest, HoldsTheBytesExactlyInOneFilePerKey) {
    // The length is given because construction from a plain C string would stop at the embedded
    // zero byte. The 13 bytes are the twelve written out and the zero that ends the literal.
    const std::string bytes("{\"a\":1}\n\0\xFF\r\n", 13);
    FilePreferences preferences(folder());
    ASSERT_TRUE(preferences.set("settings", bytes).ok());
    ASSERT_TRUE(preferences.set("unreadableBackup", "").ok());
    EXPECT_EQ(found(preferences, "settings"), bytes);
    // An empty value is still an entry: it reads back as "", not as "(none)".
    EXPECT_EQ(found(preferences, "unreadableBackup"), "");
    EXPECT_EQ(fileText(folder() / "settings"), bytes);
    EXPECT_TRUE(fs::exists(folder() / "unreadableBackup"));
}

TEST_F(FilePreferencesTest, ReplacesWholeAndLeavesNoTemporaryFiles) {
    FilePreferences preferences(folder());
    // The long value comes first so that overwriting in place without cutting the file would leave
    // 99,995 bytes of it after "short".
    ASSERT_TRUE(preferences.set("settings", std::string(100000, 'x')).ok());
    ASSERT_TRUE(preferences.set("settings", "short").ok());
    ASSERT_TRUE(preferences.flush().ok());
    EXPECT_EQ(found(preferences, "settings"), "short");
    int files = 0;
    // The iterator also lists names that start with a dot, so a leftover temporary file would fail
    // the name check.
    for (const auto& entry : fs::directory_iterator(folder())) {
        EXPECT_EQ(entry.path().filename(), "settings");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(FilePreferencesTest, ReadersSeeWhatTheWriterFlushed) {
    FilePreferences writer(folder());
    FilePreferences reader(folder());
    // The reader looks before anything is written, so an answer it remembered from then would show
    // up as a wrong "(none)" after the refresh.
    EXPECT_EQ(found(reader, "settings"), "(none)");
    ASSERT_TRUE(writer.set("settings", "one").ok());
    ASSERT_TRUE(writer.flush().ok());
    reader.refresh();
    EXPECT_EQ(found(reader, "settings"), "one");
    ASSERT_TRUE(writer.set("settings", "two").ok());
    ASSERT_TRUE(writer.flush().ok());
    reader.refresh();
    EXPECT_EQ(found(reader, "settings"), "two");
}

TEST_F(FilePreferencesTest, CreatesAPrivateFolderAndPrivateFiles) {
    FilePreferences preferences(folder());
    ASSERT_TRUE(preferences.set("settings", "x").ok());
    struct stat info {};
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the nine permission
    // bits.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder() / "settings").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FilePreferencesTest, RemovesEntries) {
    FilePreferences preferences(folder());
    ASSERT_TRUE(preferences.set("settings", "x").ok());
    EXPECT_TRUE(preferences.remove("settings").ok());
    EXPECT_EQ(found(preferences, "settings"), "(none)");
    // Removing what is already gone counts as success, so callers need not check first.
    EXPECT_TRUE(preferences.remove("settings").ok());
}

TEST_F(FilePreferencesTest, RefusesKeysThatAreNotPlainFileNames) {
    FilePreferences preferences(folder());
    // Names with a leading dot are refused along with path parts: temporary files are named that
    // way, as ".settings.a1B2c3" in the test of stale files.
    for (const char* key : {"", ".", "..", "../settings", "a/b", ".hidden"}) {
        EXPECT_FALSE(preferences.set(key, "x").ok()) << key;
        EXPECT_FALSE(preferences.remove(key).ok()) << key;
        EXPECT_EQ(found(preferences, key), "(none)") << key;
    }
    // This is where "../settings" would have landed had the key been joined to the folder
    // unchecked.
    EXPECT_FALSE(fs::exists(root_ / "config" / "settings"));
}

TEST_F(FilePreferencesTest, ReportsAFolderThatCannotBeMade) {
    // With a regular file in the place of a parent folder, creating the folder fails even for
    // root, so the test does not depend on permissions.
    std::ofstream(root_ / "config") << "a file where the folder should be";
    FilePreferences preferences(folder());
    auto written = preferences.set("settings", "x");
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().description.empty());
    EXPECT_EQ(found(preferences, "settings"), "(none)");
}

TEST_F(FilePreferencesTest, DefaultFolderFollowsXdgConfigHome) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because a later setenv or unsetenv may invalidate the pointers getenv
    // returned. The pointers themselves are used afterwards only to tell set from unset.
    const std::string config = savedConfig ? savedConfig : "";
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(FilePreferences::defaultFolder(),
              fs::path("/somewhere/config/local.vostrel.Vostrel"));
    // A relative value is ignored, as the base directory rules say.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(FilePreferences::defaultFolder(),
              fs::path("/home/someone/.config/local.vostrel.Vostrel"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FilePreferences::defaultFolder(),
              fs::path("/home/someone/.config/local.vostrel.Vostrel"));

    // Needs no else branch, as the variable was unset just above. HOME does need one, because the
    // test gave it a value.
    if (savedConfig) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// Peak memory of this process so far, in bytes.
long peakMemory() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. It is a high-water mark that never falls, so the tests
    // compare its growth over a step and not its value.
    return usage.ru_maxrss * 1024L;
}

struct OddEntry {
    const char* what;
    std::function<void(const fs::path&)> make;
    // GoogleTest finds this by argument-dependent lookup. Without it a failing case would be
    // printed as the raw bytes of the struct.
    friend void PrintTo(const OddEntry& entry, std::ostream* out) { *out << entry.what; }
};

class FilePreferencesOddEntry : public FilePreferencesTest,
                                public ::testing::WithParamInterface<OddEntry> {};

// A store that simply opened and read the path would hang on the FIFO and never reach an end on
// /dev/zero, so both time and memory are bounded.
TEST_P(FilePreferencesOddEntry, IsRefusedAtOnceWithoutBeingRead) {
    fs::create_directories(folder());
    const fs::path entry = folder() / "settings";
    GetParam().make(entry);
    FilePreferences preferences(folder());

    const long before = peakMemory();
    // Runs on its own thread so that a blocked read can be noticed. The future waits for that
    // thread when destroyed, so a stuck reader has to be released before the test can end, even a
    // failing one.
    auto reading = std::async(std::launch::async, [&] { return found(preferences, "settings"); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A FIFO holds the reader until someone opens it for writing.
        ::close(::open(entry.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << GetParam().what << ": the read blocked";
    }
    EXPECT_EQ(reading.get(), "(error)") << GetParam().what;
    // 16L << 20 is 16 MiB. The mark covers the whole process, so some slack is needed for the
    // thread and the test itself.
    EXPECT_LT(peakMemory() - before, 16L << 20) << GetParam().what;
    // Not to be replaced either: it is not a value this program wrote.
    EXPECT_FALSE(preferences.set("settings", "x").ok()) << GetParam().what;
}

// The last argument names the cases by index, because names such as "link to /dev/zero" hold
// characters that GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilePreferencesOddEntry,
    ::testing::Values(OddEntry{"FIFO",
                               [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
                      OddEntry{"link to /dev/zero",
                               [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
                      OddEntry{"folder", [](const fs::path& p) { fs::create_directory(p); }}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(FilePreferencesTest, AHugeSparseEntryIsReadNoFurtherThanTheLimit) {
    fs::create_directories(folder());
    { std::ofstream(folder() / "settings") << "{"; }
    // Grows the file to 1 GiB, nearly all of it a hole that takes no disk space. The stream above
    // sits in its own block so that "{" is written before the size changes.
    fs::resize_file(folder() / "settings", std::uintmax_t{1} << 30);
    FilePreferences preferences(folder());

    const long before = peakMemory();
    const auto started = std::chrono::steady_clock::now();
    // One byte more than the store accepts: getting maxBytes + 1 bytes back is enough to tell an
    // oversized entry from one exactly at the limit, without reading the rest.
    auto read = preferences.data("settings", Store::maxBytes + 1);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(read.ok() && read.value());
    EXPECT_EQ(read.value()->size(), Store::maxBytes + 1);
    EXPECT_EQ(read.value()->front(), '{');
    EXPECT_LT(peakMemory() - before, 64L << 20);
    EXPECT_LT(took, std::chrono::seconds(2));

    // Loading refuses it by its size and keeps it aside whole, without reading it, and says
    // where.
    const auto loaded = Store::load(preferences);
    EXPECT_EQ(loaded.config, Config{});
    EXPECT_EQ(loaded.notice, Store::keptNotice((folder() / "unreadableBackup").string()));
    EXPECT_EQ(fs::file_size(folder() / "unreadableBackup"), std::uintmax_t{1} << 30);
    // The original stays in place as well, so loading by itself removes nothing.
    EXPECT_EQ(fs::file_size(folder() / "settings"), std::uintmax_t{1} << 30);
    EXPECT_LT(peakMemory() - before, 64L << 20);
    // The next save replaces "settings" and leaves what was kept aside as it was.
    ASSERT_TRUE(preferences.set("settings", "{}").ok());
    EXPECT_EQ(fs::file_size(folder() / "unreadableBackup"), std::uintmax_t{1} << 30);
    EXPECT_EQ(fileText(folder() / "settings"), "{}");
}

// Runs `body` where `entry` (mode 0600) cannot be read: as this user with the entry's mode
// taken away, or, for root, who reads every file, in a child process running as nobody in a
// folder that nobody owns, with the entry left root's (a file copied in by another user).
// Returns what `body` found wrong.
std::string withUnreadableEntry(const fs::path& root, const fs::path& entry,
                                const std::function<std::string()>& body) {
    // Root passes permission checks, so taking the mode away only works for an ordinary user.
    if (::geteuid() != 0) {
        fs::permissions(entry, fs::perms::none, fs::perm_options::replace);
        const std::string failures = body();
        fs::permissions(entry, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
        return failures;
    }
    // The id that Linux systems commonly give to the user nobody.
    constexpr uid_t nobody = 65534;
    fs::permissions(entry, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    // The child must be able to write in the folder, so that a refusal to replace the entry comes
    // from the store and not from the folder's permissions.
    for (const auto& path : fs::recursive_directory_iterator(root))
        if (path.path() != entry) (void)::chown(path.path().c_str(), nobody, nobody);
    (void)::chown(root.c_str(), nobody, nobody);
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string failures;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups or group id.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            failures = "cannot become nobody";
        else
            failures = body();
        (void)!::write(channel[1], failures.data(), failures.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string failures;
    char buffer[4096];
    // Ends when the last write end closes, which is why the parent closed its own copy first.
    // Reading to the end before waitpid also keeps a child with a long message from blocking
    // forever on a full pipe.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        failures.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash in the child may leave the text empty, which would otherwise pass for success.
    if (!WIFEXITED(status)) failures += " the child did not finish";
    // Hands the files back to root, undoing the change of owner made for the child.
    for (const auto& path : fs::recursive_directory_iterator(root))
        (void)::chown(path.path().c_str(), 0, 0);
    return failures;
}

TEST_F(FilePreferencesTest, AnEntryThatCannotBeReadIsNotNoneAndIsLeftAsItIs) {
    Config mine;
    mine.setup = true;
    mine.dock = false;
    const std::string bytes = encode(mine).value();
    fs::create_directories(folder());
    std::ofstream(folder() / "settings", std::ios::binary) << bytes;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::replace);

    // Faults are gathered as text because the body may run in a forked child, where a failed
    // EXPECT would be recorded in the child's copy of GoogleTest and lost.
    const std::string failures = withUnreadableEntry(root_, folder() / "settings", [&] {
        std::string wrong;
        FilePreferences preferences(folder(), root_ / "session");
        if (found(preferences, "settings") != "(error)") wrong += "read as readable; ";
        // The program starts from the defaults, says why, and saves what the user then does.
        auto loaded = Store::load(preferences);
        if (!(loaded.config == Config{})) wrong += "not the defaults; ";
        if (loaded.notice.find("settings") == std::string::npos) wrong += "no notice; ";
        Config next = loaded.config;
        next.setup = true;
        // The save must report failure even though a session folder is given, since the entry
        // itself was not replaced.
        if (preferences.set("settings", encode(next).value()).ok()) wrong += "replaced; ";
        (void)preferences.flush();
        return wrong;
    });
    EXPECT_EQ(failures, "");
    EXPECT_EQ(fileText(folder() / "settings"), bytes);
    // Unlike the oversized entry, this one is not copied aside: it stays untouched under its own
    // name.
    EXPECT_FALSE(fs::exists(folder() / "unreadableBackup"));
}

TEST_F(FilePreferencesTest, StaleTemporaryFilesAreRemovedAndOthersKept) {
    FilePreferences preferences(folder());
    ASSERT_TRUE(preferences.set("settings", "x").ok());
    // The stale form is a dot, the key, a dot and six characters. The kept names each miss part of
    // it: ".settings.toolong7" has eight characters at the end, "notes.settings.a1B2c3" no leading
    // dot, and ".settings" no ending.
    const std::vector<std::string> stale{".settings.a1B2c3", ".unreadableBackup.XyZ789"};
    const std::vector<std::string> kept{"settings", ".settings", ".settings.toolong7",
                                        "notes.settings.a1B2c3", ".hidden"};
    for (const auto& name : stale) std::ofstream(folder() / name) << "partial";
    for (const auto& name : kept)
        if (!fs::exists(folder() / name)) std::ofstream(folder() / name) << "other";

    // A writer at work holds the folder's lock: its temporary file is not stale.
    {
        const int lock = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A flock belongs to the open file description, so this one conflicts with the store's own
        // even within one process. The tidying must give up rather than wait, as the lock is
        // released only after it returns.
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        FilePreferences(folder()).removeStaleTemporaryFiles();
        ::close(lock);
    }
    for (const auto& name : stale) EXPECT_TRUE(fs::exists(folder() / name)) << name;

    FilePreferences(folder()).removeStaleTemporaryFiles();
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder() / name)) << name;
    EXPECT_EQ(found(preferences, "settings"), "x");
}

TEST_F(FilePreferencesTest, WritesKilledMidwayLeaveNothingOnceTidied) {
    FilePreferences preferences(folder());
    // True while a temporary file for "settings" is in the folder.
    auto writing = [&] {
        for (const auto& entry : fs::directory_iterator(folder()))
            if (entry.path().filename().string().starts_with(".settings.")) return true;
        return false;
    };
    ASSERT_TRUE(preferences.set("settings", "first").ok());
    // 8 MiB, so that each write takes long enough for the parent to catch it under way.
    const std::string big(8 << 20, 'x');
    for (int run = 0; run < 10; ++run) {
        const pid_t child = ::fork();
        if (child == 0) {
            FilePreferences writer(folder());
            // The child ends only by SIGKILL, so no destructor or other cleanup of its own can
            // run.
            for (;;) (void)writer.set("settings", big);
        }
        // Killed while its temporary file exists, that is in the middle of a write.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!writing() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    FilePreferences(folder()).removeStaleTemporaryFiles();
    for (const auto& entry : fs::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename(), "settings");
}

TEST_F(FilePreferencesTest, AValueTheFolderRefusesIsWhatReadersSeeThisSession) {
    RefusingFolder refusing;
    std::string why;
    fs::create_directories(folder().parent_path());
    // Where such a folder cannot be set up, the test is skipped with the reason instead of
    // failing.
    if (!refusing.make(folder(), {{"settings", "stored"}}, why)) GTEST_SKIP() << why;
    const fs::path session = root_ / "session";
    // Writer and reader share nothing but the two paths, so the refused value can reach the reader
    // only through the session folder.
    FilePreferences writer(folder(), session);
    FilePreferences reader(folder(), session);

    auto written = writer.set("settings", "paused");
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.error().description.empty());
    EXPECT_EQ(found(reader, "settings"), "paused");
    EXPECT_EQ(fileText(folder() / "settings"), "stored");
    // A reader that starts later, as an engine that starts again, sees the same.
    EXPECT_EQ(found(FilePreferences(folder(), session), "settings"), "paused");

    refusing.release();
    ASSERT_TRUE(writer.set("settings", "resumed").ok());
    EXPECT_EQ(found(reader, "settings"), "resumed");
    // A save that reaches the folder also clears the session copy, so no older value is left there
    // to be read later.
    EXPECT_TRUE(fs::is_empty(session));
}

TEST_F(FilePreferencesTest, AnEntryPutBackInTheFolderWinsOverTheSessionCopy) {
    fs::create_directories(folder());
    // The FIFO makes the save fail, since an odd entry is not replaced, and the value then goes to
    // the session folder. While the entry stays unusable, the session copy is what reads return.
    ASSERT_EQ(::mkfifo((folder() / "settings").c_str(), 0600), 0);
    const fs::path session = root_ / "session";
    FilePreferences preferences(folder(), session);
    ASSERT_FALSE(preferences.set("settings", "unsaved").ok());
    EXPECT_EQ(found(preferences, "settings"), "unsaved");

    fs::remove(folder() / "settings");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the next read.
    std::ofstream(folder() / "settings") << "put back";
    EXPECT_EQ(found(preferences, "settings"), "put back");
}

}  // namespace
}  // namespace vostrel
