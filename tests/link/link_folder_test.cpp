#include "platform/runtime/link_folder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "link_test_support.hpp"

namespace vostrel {
namespace {

namespace fs = std::filesystem;

TEST(LinkFolder, FreshPrivateFolderNamedByUpperCaseUuid) {
    testing::TemporaryFolder parent;
    // This mask would turn mode 0700 into 0, so the 0700 expected below cannot depend on the
    // umask. It is put back before the first assertion, because a failed one returns at once and
    // the mask belongs to the whole process.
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
        ASSERT_EQ(::lstat(folder.path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // 07777 keeps the set-id and sticky bits in the comparison, so they must be clear.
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
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto parsed = Uuid::parse(lower);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(linkFolderPath(parent.path(), *parsed), folder.value().path);
}

}  // namespace
}  // namespace vostrel
