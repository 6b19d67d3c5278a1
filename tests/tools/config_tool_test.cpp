/*
 * Runs the configuration tool as a child process on files in a scratch folder and checks its exit
 * status, standard output and standard error. Tests take the document from validConfig(), change
 * or pad it, save it with write() and pass the quoted path to run(). They hold the tool to three
 * statuses: 0 for success, 1 for content it refuses, and 2 for bad usage or a file it cannot read.
 */
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class ConfigTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run in parallel out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("vostrel-config-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the tool starts. Nothing is added to them, which the size tests depend on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A file that cannot be opened reads as "".
    std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // `args` goes to the shell as it stands, so callers quote their paths themselves and can pass
    // several words or none. Each run overwrites the output of the one before.
    Outcome run(const std::string& args) {
        const auto out = dir_ / "stdout";
        const auto err = dir_ / "stderr";
        const std::string command = "'" VOSTREL_CONFIG_TOOL "' " + args + " >'" + out.string() +
                                    "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        // system() returns a wait status: a raw 256 is exit code 1. Anything but a normal exit
        // becomes -1, which no test expects.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }

    fs::path dir_;
};

// Only the version field follows the argument; the body is the same for versions 1, 3 and 4.
// nlohmann::json turns a list of pairs that start with strings into an object, while {3, 4} stays
// an array.
nlohmann::json validConfig(int version) {
    return {
        {"version", version},
        {"enabled", true},
        {"setup", true},
        {"dock", true},
        {"sides", {3, 4}},
        {"duration", 0.55},
        {"interval", 0.28},
        {"distance", 40},
        {"profiles",
         {{"*",
           {{"name", "All Applications"},
            {"rules",
             {{"4/Single click",
               {{"keys",
                 {{"_0", {{{"code", 50}, {"flags", 1048576}, {"name", "\u2318`"}}}}}}}}}}}}}},
    };
}

// Compared whole, newline included, so extra output fails the test.
constexpr const char* invalidText = "Invalid or unsupported Vostrel configuration.\n";

TEST_F(ConfigTool, CheckAcceptsAValidFile) {
    const auto r = run("check '" + write("ok.json", validConfig(3).dump()).string() + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ConfigTool, RefusalsGiveOneSentenceAndExitOne) {
    auto sameSides = validConfig(3);
    sameSides["sides"] = {4, 4};
    auto future = validConfig(4);
    // One above the 4 that migrate writes as the current version.
    future["version"] = 5;
    std::string padded = validConfig(3).dump();
    // One byte over the limit. Trailing spaces leave the JSON valid, so the size alone is the
    // ground for refusal.
    padded.append(2'000'001 - padded.size(), ' ');

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"same-sides", sameSides.dump()},
        {"version-5", future.dump()},
        {"too-large", padded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = run("check '" + write(c.name, c.bytes).string() + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, invalidText);
    }
}

// The other side of the "too-large" case: 2,000,000 bytes pass where 2,000,001 are refused.
TEST_F(ConfigTool, ExactlyTheLimitIsRead) {
    std::string padded = validConfig(3).dump();
    padded.append(2'000'000 - padded.size(), ' ');
    const auto r = run("check '" + write("limit.json", padded).string() + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "OK\n");
}

TEST_F(ConfigTool, DecodingFailuresGiveTheirOwnDescription) {
    auto noInterval = validConfig(3);
    noInterval.erase("interval");
    for (const auto& [name, bytes] : {std::pair{"not-json", std::string("hello")},
                                      std::pair{"no-interval", noInterval.dump()}}) {
        SCOPED_TRACE(name);
        const auto r = run("check '" + write(name, bytes).string() + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, invalidText);
        // Needed before the next check: with an empty string both of its sides would be npos and
        // agree.
        ASSERT_FALSE(r.err.empty());
        // The first newline is also the last character, so there is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

// A file near the limit made of failing rules is refused about as fast as a valid one is read:
// never in the square of its rules.
TEST_F(ConfigTool, ABrokenFileNearTheLimitIsRefusedPromptly) {
    auto document = validConfig(3);
    std::string text = document.dump();
    const std::string rules = "\"rules\":{";
    // Just past the opening brace of the rules. Every added entry ends in a comma, and the rule
    // already there follows the last one, so the text stays valid JSON.
    const std::size_t at = text.find(rules) + rules.size();
    std::string broken;
    // Entries look like "a0":0, with a number where a rule object belongs. The longest, with six
    // digits, takes 12 bytes, so the 16 spare bytes keep the text within the limit.
    for (int rule = 0; text.size() + broken.size() + 16 < 2'000'000; ++rule)
        broken += "\"a" + std::to_string(rule) + "\":0,";
    text.insert(at, broken);
    ASSERT_LE(text.size(), 2'000'000u);
    const auto path = write("broken.json", text);
    const auto start = std::chrono::steady_clock::now();
    const auto r = run("check '" + path.string() + "'");
    // The time includes starting the process, so the bound is loose; work growing with the square
    // of the rules would overrun it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("must be an object"), std::string::npos) << r.err;
}

TEST_F(ConfigTool, MigratePrintsTheCurrentVersionInTheExportLayout) {
    auto old = validConfig(1);
    // check accepts this rule in a version 1 file, but migrate leaves it out of its output, as the
    // assertions below require.
    old["profiles"]["*"]["rules"]["4/Move left"] = {{"native", nlohmann::json::object()}};
    const auto file = write("old.json", old.dump());

    EXPECT_EQ(run("check '" + file.string() + "'").out, "OK\n");

    const auto r = run("migrate '" + file.string() + "'");
    // Stops here on failure, since parsing empty output would throw and hide the tool's message.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto migrated = nlohmann::json::parse(r.out);
    EXPECT_EQ(migrated["version"], 4);
    EXPECT_EQ(migrated["distance"], 40);
    EXPECT_FALSE(migrated["profiles"]["*"]["rules"].contains("4/Move left"));
    EXPECT_TRUE(migrated["profiles"]["*"]["rules"].contains("4/Single click"));
    EXPECT_NE(r.out.find("\n "), std::string::npos) << "indented";
    // Key order is lost in the parsed object, so positions in the raw text are compared.
    EXPECT_LT(r.out.find("\"dock\""), r.out.find("\"version\"")) << "sorted";
}

TEST_F(ConfigTool, KnowsVersionFourAndItsNewKinds) {
    auto current = validConfig(4);
    current["profiles"]["*"]["rules"]["4/Drag up"] = {{"click", {{"_0", 2}}}};
    current["profiles"]["*"]["rules"]["4/Drag down"] = {{"scroll", {{"_0", "down"}, {"_1", 3}}}};
    const auto file = write("current.json", current.dump());
    EXPECT_EQ(run("check '" + file.string() + "'").out, "OK\n");
    const auto r = run("migrate '" + file.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // A file of the current version comes through unchanged; comparing parsed values ignores
    // layout.
    EXPECT_EQ(nlohmann::json::parse(r.out), current);

    auto self = validConfig(4);
    // A click of button 4 under a "4/" rule is refused, while button 2 under the same prefix
    // passed above.
    self["profiles"]["*"]["rules"]["4/Single click"] = {{"click", {{"_0", 4}}}};
    EXPECT_EQ(run("check '" + write("self.json", self.dump()).string() + "'").err, invalidText);

    auto bad = validConfig(4);
    // "out" is refused where "down" passed, and the message must give the full path to the value.
    bad["profiles"]["*"]["rules"]["4/Drag up"] = {{"scroll", {{"_0", "out"}, {"_1", 3}}}};
    const auto refused = run("check '" + write("bad.json", bad.dump()).string() + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("profiles.*.rules.4/Drag up.scroll._0"), std::string::npos)
        << refused.err;
}

// "[]" is valid JSON of the wrong shape. Empty standard output means a refusal cannot be taken for
// a migrated document.
TEST_F(ConfigTool, MigrateRefusesLikeCheck) {
    const auto r = run("migrate '" + write("bad.json", "[]").string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(ConfigTool, MissingFileAndBadUsageExitTwo) {
    const auto missing = run("check '" + (dir_ / "absent.json").string() + "'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("absent.json"), std::string::npos);
    EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1);

    // No command, an unknown command and a folder in place of a file all share the status of a
    // missing file, apart from the 1 for refused content.
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("frobnicate x").status, 2);
    EXPECT_EQ(run("check '" + dir_.string() + "'").status, 2) << "a folder is no file";
}

}  // namespace
