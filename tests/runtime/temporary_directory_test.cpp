/*
 * Checks which folder temporaryDirectory picks, given a runtime directory setting, a user id and a
 * parent folder. Each table row sets up a runtime directory and a fallback inside a fresh
 * temporary folder, makes the call, and compares the result with the expected choice or refusal.
 * The fallback is named after the user id, and it must end up as a real directory of that user
 * with mode 0700. Three separate tests cover the umask, a missing parent and repeated calls.
 */
#include "platform/runtime/temporary_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temporary_folder.hpp"

namespace vostrel {
namespace {

namespace fs = std::filesystem;

// Any id other than the one running the tests would do. It serves as both user and group in the
// chown calls, so no account needs to exist for it.
constexpr uid_t otherUser = 65534;

// Only `good` is expected to be chosen; every other kind must lead to the fallback.
enum class Runtime { unset, relative, good, wideOpen, otherOwner, missing, file };
// `absent` and `good` lead to a usable fallback; the other kinds must be refused, not repaired.
enum class Fallback { absent, good, wideOpen, otherOwner, symbolicLink, file };

struct Choice {
    const char* name;
    Runtime runtime;
    Fallback fallback;
    // "runtime", "fallback", or empty for a refusal.
    const char* chosen;
};

// The refusal rows all leave the runtime directory unset, so the state of the fallback alone
// decides their outcome.
const Choice choices[] = {
    {"RuntimeDirectoryWhenPrivate", Runtime::good, Fallback::absent, "runtime"},
    {"RuntimeDirectoryEvenWithAFallbackPresent", Runtime::good, Fallback::good, "runtime"},
    {"FallbackWhenUnset", Runtime::unset, Fallback::absent, "fallback"},
    {"FallbackWhenRelative", Runtime::relative, Fallback::absent, "fallback"},
    {"FallbackWhenWideOpen", Runtime::wideOpen, Fallback::absent, "fallback"},
    {"FallbackWhenAnotherUsers", Runtime::otherOwner, Fallback::absent, "fallback"},
    {"FallbackWhenMissing", Runtime::missing, Fallback::absent, "fallback"},
    {"FallbackWhenAFile", Runtime::file, Fallback::absent, "fallback"},
    {"ExistingPrivateFallback", Runtime::unset, Fallback::good, "fallback"},
    {"RefusedWideOpenFallback", Runtime::unset, Fallback::wideOpen, ""},
    {"RefusedFallbackOfAnotherUser", Runtime::unset, Fallback::otherOwner, ""},
    {"RefusedFallbackThatIsALink", Runtime::unset, Fallback::symbolicLink, ""},
    {"RefusedFallbackThatIsAFile", Runtime::unset, Fallback::file, ""},
};

class TemporaryDirectoryChoice : public ::testing::TestWithParam<Choice> {
protected:
    // Giving a directory to another user takes root, so these rows are skipped for an ordinary
    // user.
    bool needsRoot(const Choice& row) const {
        return row.runtime == Runtime::otherOwner || row.fallback == Fallback::otherOwner;
    }

    // Builds the state on disk and returns the setting to pass. It returns a value, so it uses
    // EXPECT: the ASSERT macros compile only in functions returning void.
    std::string runtimeDirectory(Runtime kind) {
        const auto path = folder_.path() / "runtime";
        switch (kind) {
            case Runtime::unset:
                return {};
            case Runtime::relative:
                // Nothing is created for this kind; the path is refused for its form alone.
                return "runtime";
            case Runtime::missing:
                return path.string();
            case Runtime::file:
                std::ofstream(path) << "x";
                return path.string();
            case Runtime::good:
            case Runtime::wideOpen:
            case Runtime::otherOwner:
                EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
                // The umask can take bits away from the mode given to mkdir, so chmod sets the
                // exact one. 0755 lets others read and enter but not write, and that already
                // disqualifies the directory.
                EXPECT_EQ(::chmod(path.c_str(), kind == Runtime::wideOpen ? 0755 : 0700), 0);
                if (kind == Runtime::otherOwner) {
                    EXPECT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
                }
                return path.string();
        }
        return {};
    }

    // Puts the requested object exactly where the call will look for its fallback, so it must run
    // before the call.
    void prepareFallback(Fallback kind, const fs::path& path) {
        switch (kind) {
            case Fallback::absent:
                return;
            case Fallback::good:
            case Fallback::wideOpen:
            case Fallback::otherOwner:
                ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
                // With a umask of 022, mkdir alone could give at most 0755; chmod makes the
                // directory truly 0777.
                ASSERT_EQ(::chmod(path.c_str(), kind == Fallback::wideOpen ? 0777 : 0700), 0);
                if (kind == Fallback::otherOwner) {
                    ASSERT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
                }
                return;
            case Fallback::symbolicLink: {
                // Even a link to a private directory of ours is refused.
                const auto target = folder_.path() / "elsewhere";
                ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
                fs::create_symlink(target, path);
                return;
            }
            case Fallback::file:
                std::ofstream(path) << "x";
                return;
        }
    }

    testing::TemporaryFolder folder_;
};

TEST_P(TemporaryDirectoryChoice, FollowsTheRules) {
    const auto& row = GetParam();
    if (needsRoot(row) && ::geteuid() != 0) GTEST_SKIP() << "needs root to hand files away";
    const uid_t user = ::geteuid();
    // For user 1000 this is "vostrel-1000". The name has to match the one the tested function
    // builds, or the prepared fallback would go unnoticed.
    const auto fallback = folder_.path() / ("vostrel-" + std::to_string(user));
    const std::string runtime = runtimeDirectory(row.runtime);
    prepareFallback(row.fallback, fallback);

    // An unset variable is passed as a null pointer, not as the empty string that the helper
    // returns for it.
    const auto result = temporaryDirectory(
        row.runtime == Runtime::unset ? nullptr : runtime.c_str(), user, folder_.path());
    const std::string chosen = row.chosen;
    if (chosen.empty()) {
        // The streamed text is evaluated only when the assertion fails, so value() is read only if
        // there is one.
        ASSERT_FALSE(result.ok()) << result.value();
        // The refusal has to name the offending path, so that the user can find it.
        EXPECT_NE(result.error().description.find(fallback.string()), std::string::npos);
        return;
    }
    ASSERT_TRUE(result.ok()) << result.error().description;
    EXPECT_EQ(result.value(), chosen == "runtime" ? fs::path(runtime) : fallback);
    if (chosen == "fallback") {
        struct stat status {};
        // lstat does not follow links, so a symbolic link in this place would fail the directory
        // check below.
        ASSERT_EQ(::lstat(fallback.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // The mask 07777 also covers the set-user, set-group and sticky bits, so none of them may
        // be set either.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_EQ(status.st_uid, user);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TemporaryDirectoryChoice, ::testing::ValuesIn(choices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemporaryDirectory, FallbackIsPrivateWhateverTheUmask) {
    testing::TemporaryFolder folder;
    // This umask strips every permission bit: a directory made with mode 0700 would come out as
    // 0000 unless its mode is set afterwards. The umask belongs to the whole process, so it is put
    // back before any assertion can leave the test.
    const mode_t previous = ::umask(0777);
    const auto result = temporaryDirectory(nullptr, ::geteuid(), folder.path());
    ::umask(previous);
    ASSERT_TRUE(result.ok()) << result.error().description;
    struct stat status {};
    ASSERT_EQ(::stat(result.value().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// Only the last path component may be created; a missing parent gives an error and stays missing.
TEST(TemporaryDirectory, MissingParentIsNotCreated) {
    testing::TemporaryFolder folder;
    const auto parent = folder.path() / "absent";
    const auto result = temporaryDirectory(nullptr, ::geteuid(), parent);
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(fs::exists(parent));
}

// The first call has to create the fallback and the second finds it there, so a directory the
// function made itself must pass its own checks.
TEST(TemporaryDirectory, SameAnswerTwice) {
    testing::TemporaryFolder folder;
    const auto first = temporaryDirectory(nullptr, ::geteuid(), folder.path());
    const auto second = temporaryDirectory(nullptr, ::geteuid(), folder.path());
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.value(), second.value());
}

}  // namespace
}  // namespace vostrel
