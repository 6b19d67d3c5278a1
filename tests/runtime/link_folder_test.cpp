/*
 * Tests the private folders that two programs use to find each other, each named by a UUID, and
 * the removal of those left behind. The value createLinkFolder returns holds its folder while it
 * lives. removeAbandonedLinkFolders must therefore spare a folder whose holder is still there, in
 * this process or another, and take it once the holder is gone.
 */
#include "platform/runtime/link_folder.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temporary_folder.hpp"

namespace vostrel {
namespace {

namespace fs = std::filesystem;

TEST(LinkFolder, FreshPrivateFolderNamedByUpperCaseUuid) {
    testing::TemporaryFolder parent;
    // This umask would strip every permission bit from a newly made folder, so the 0700 checked
    // below shows that the mode does not depend on the caller's umask.
    const mode_t previous = ::umask(0777);
    const auto first = createLinkFolder(parent.path());
    const auto second = createLinkFolder(parent.path());
    ::umask(previous);
    ASSERT_TRUE(first.ok()) << first.error().description;
    ASSERT_TRUE(second.ok()) << second.error().description;
    EXPECT_NE(first.value().path, second.value().path);

    for (const auto& folder : {first.value(), second.value()}) {
        EXPECT_EQ(folder.path.parent_path(), parent.path());
        EXPECT_EQ(folder.path.filename(), folder.uuid.text());
        EXPECT_EQ(Uuid::parse(folder.path.filename().string()), folder.uuid);
        struct stat status {};
        // lstat does not follow links, so a link to a folder would fail the next check.
        ASSERT_EQ(::lstat(folder.path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        EXPECT_TRUE(fs::is_empty(folder.path));
    }
}

TEST(LinkFolder, MissingParentsAreNotCreated) {
    testing::TemporaryFolder parent;
    const auto missing = parent.path() / "not" / "there";
    const auto folder = createLinkFolder(missing);
    ASSERT_FALSE(folder.ok());
    EXPECT_FALSE(folder.error().description.empty());
    EXPECT_FALSE(fs::exists(parent.path() / "not"));
}

TEST(LinkFolder, EngineRebuildsTheSamePathFromAnyCaseOfTheText) {
    testing::TemporaryFolder parent;
    const auto folder = createLinkFolder(parent.path());
    ASSERT_TRUE(folder.ok());
    std::string lower = folder.value().uuid.text();
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto parsed = Uuid::parse(lower);
    ASSERT_TRUE(parsed);
    // The path comes out in upper case again, because it is built from the parsed UUID and not
    // from the text received.
    EXPECT_EQ(linkFolderPath(parent.path(), *parsed), folder.value().path);
}

// A link folder as a main program leaves it: the two pipes inside.
void addPipes(const fs::path& folder) {
    for (const char* name : {"control", "status"})
        ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0);
}

TEST(LinkFolder, OnlyUnheldFoldersOfTheUuidFormAreRemoved) {
    testing::TemporaryFolder parent;
    auto held = createLinkFolder(parent.path());
    ASSERT_TRUE(held.ok());
    addPipes(held.value().path);
    // Only the path leaves the lambda. The folder object dies on return, which ends the hold and
    // makes this folder an abandoned one.
    const fs::path dropped = [&] {
        auto folder = createLinkFolder(parent.path());
        addPipes(folder.value().path);
        return folder.value().path;
    }();
    // This name and that of crowded differ only in case, so the test needs a file system that
    // tells them apart.
    const fs::path lowerCase = parent.path() / "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    const fs::path other = parent.path() / "not-a-link";
    const fs::path crowded = parent.path() / "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const fs::path file = parent.path() / "0E0B3F5A-7A44-4F6B-9C58-1E0F2D1C3B4A";
    for (const auto& folder : {lowerCase, other, crowded}) {
        fs::create_directory(folder);
        addPipes(folder);
    }
    std::ofstream(crowded / "notes") << "mine";
    std::ofstream(file) << "";

    // Only dropped counts. The crowded folder loses its pipes but stays because of its notes, and
    // the regular file stays although its name is a UUID.
    EXPECT_EQ(removeAbandonedLinkFolders(parent.path()), 1);
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_TRUE(fs::exists(held.value().path / "control"));
    EXPECT_TRUE(fs::exists(lowerCase / "status"));
    EXPECT_TRUE(fs::exists(other / "status"));
    // Only the pipes go from a folder that holds more.
    EXPECT_TRUE(fs::exists(crowded / "notes"));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(parent.path() / ("." + held.value().uuid.text())));
}

// The child reports over the pipe once its folder exists, so the first removal cannot run too
// early. SIGKILL gives it no chance to clean up, so the hold has to end with the process itself.
TEST(LinkFolder, TheFolderOfAProgramIsHeldUntilItDies) {
    testing::TemporaryFolder parent;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto folder = createLinkFolder(parent.path());
        const char done = folder.ok() ? 1 : 0;
        [[maybe_unused]] auto written = ::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    // Blocks until the child has written its byte: 1 if the folder was made, 0 if not.
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(removeAbandonedLinkFolders(parent.path()), 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(removeAbandonedLinkFolders(parent.path()), 1);
    EXPECT_TRUE(fs::is_empty(parent.path()));
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
}  // namespace vostrel
