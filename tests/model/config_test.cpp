/*
 * Checks the start values of Config and the verdict of Config::valid(). The parameterised tests
 * share one body: it takes a default Config, which is itself valid, lets the case make its change,
 * and compares valid() with the expected answer. Because the starting point is valid, a refusal
 * can be traced to that change. Five tables feed the body, grouped by the part of the
 * configuration they touch, and many cases come in pairs that sit on both sides of a limit. The
 * small helpers above the tables build URLs, long names, chord lists and rules for the changes.
 */
#include "model/config.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace vostrel {
namespace {

// Turns text into a Url for a case. Text that does not parse marks the running test as failed, yet
// the test goes on with the file URL of "/", so the caller still has a value. A case that expects
// valid() to be false therefore cannot pass unnoticed just because its address failed to parse.
Url url(const char* text) {
    auto parsed = Url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(Url::file("/", true));
}

// Counts copies of the text, not bytes: repeated("ж", 256) gives 256 characters in 512 bytes of
// UTF-8. Zero times gives an empty string.
std::string repeated(const char* text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// The round brackets pick the constructor that takes a count and a value, so chords(0) is an empty
// list and chords(17) holds 17 equal chords.
std::vector<Chord> chords(std::size_t count) {
    return std::vector<Chord>(count, Chord{50, Chord::command, "⌘`"});
}

// Gives a reference into the map, so changes through it reach the config. at() throws when "*" is
// absent, so a case that has cleared the profiles must not call this afterwards.
Profile& global(Config& config) {
    return config.profiles.at("*");
}

TEST(ConfigDefaults, HoldTheFirstStartValues) {
    const Config config;
    EXPECT_EQ(config.version, 4);
    EXPECT_EQ(config.distance, 40);
    EXPECT_TRUE(config.enabled);
    EXPECT_FALSE(config.setup);
    EXPECT_TRUE(config.dock);
    // The extra round brackets keep the comma inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(config.sides, (std::vector<std::int64_t>{3, 4}));
    // Exactly one entry, together with at("*") finding its key below, proves that the global
    // profile stands alone.
    ASSERT_EQ(config.profiles.size(), 1u);
    EXPECT_EQ(config.profiles.at("*").name, "All Applications");
    EXPECT_TRUE(config.profiles.at("*").rules.empty());
    // Exact comparison works for these doubles because no arithmetic lies between the default and
    // the literal.
    EXPECT_EQ(config.duration, 0.55);
    EXPECT_EQ(config.interval, 0.28);
    EXPECT_TRUE(config.valid());
}

// Config must stay an aggregate for this form to compile, and the named members must follow their
// order of declaration: enabled comes before interval. Members left out take their default
// initialisers, which is what the last two checks confirm.
TEST(ConfigDefaults, MemberwiseFormKeepsOmittedDefaults) {
    const Config config{.enabled = false, .interval = 0.3};
    EXPECT_FALSE(config.enabled);
    EXPECT_EQ(config.interval, 0.3);
    EXPECT_EQ(config.duration, 0.55);
    EXPECT_EQ(config.profiles, Config{}.profiles);
}

// One row of a table: the change edits a default Config in place, and valid is the answer expected
// afterwards.
struct ValidityCase {
    const char* what;
    std::function<void(Config&)> change;
    bool valid;
};

// Adds nothing of its own; the base class supplies GetParam(), and the tables below attach to this
// name.
class ConfigValidity : public ::testing::TestWithParam<ValidityCase> {};

// Builds a new Config for each case, so a change cannot leak into the next one. Cases that expect
// true matter as much as the refusals, since they show that a limit itself is still allowed.
TEST_P(ConfigValidity, RefusesEveryBrokenRule) {
    Config config;
    GetParam().change(config);
    // The tables give no name generator, so the cases are merely numbered in the test names. The
    // text in what tells which one failed.
    EXPECT_EQ(config.valid(), GetParam().valid) << GetParam().what;
}

// Adds the rule to the global profile, or replaces the one under the same key. Nothing is judged
// here: a malformed key such as "03/Single click" is stored as it stands, and it is left to
// valid() to refuse it.
void rule(Config& config, const std::string& key, Action action) {
    global(config).rules[key] = std::move(action);
}

// Profile rules: "*" must exist, at most 256 profiles are allowed, and keys and names must not be
// empty. A name may have 256 characters as a reader sees them. The flag cases settle the unit: 256
// flags are 512 code points and 2048 bytes, yet they pass, while 257 flags fail. Counting bytes or
// code points would refuse the former.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ConfigValidity,
    ::testing::Values(ValidityCase{"no profiles", [](Config& c) { c.profiles.clear(); }, false},
                      ValidityCase{"no global profile",
                                   [](Config& c) {
                                       // Puts one well-formed profile in place of the global one,
                                       // so the map is not empty and the missing "*" is the reason
                                       // for the refusal.
                                       c.profiles.clear();
                                       c.profiles["com.apple.Safari"] = {"Safari", {}};
                                   },
                                   false},
                      ValidityCase{"256 profiles",
                                   [](Config& c) {
                                       // Starts at 1 because "*" already takes one place: 255
                                       // added profiles make 256.
                                       for (int i = 1; i < 256; ++i)
                                           c.profiles["app." + std::to_string(i)] = {"A", {}};
                                   },
                                   true},
                      ValidityCase{"257 profiles",
                                   [](Config& c) {
                                       // One more than the case above: 256 added profiles and "*"
                                       // make 257.
                                       for (int i = 1; i < 257; ++i)
                                           c.profiles["app." + std::to_string(i)] = {"A", {}};
                                   },
                                   false},
                      ValidityCase{"empty profile key",
                                   [](Config& c) {
                                       // The name is filled in, so the empty key is the fault
                                       // being tested.
                                       c.profiles[""] = {"Nameless", {}};
                                   },
                                   false},
                      ValidityCase{"empty profile name", [](Config& c) { global(c).name = ""; },
                                   false},
                      ValidityCase{"256-character name",
                                   [](Config& c) { global(c).name = repeated("ж", 256); }, true},
                      ValidityCase{"257-character name",
                                   [](Config& c) { global(c).name = repeated("a", 257); }, false},
                      ValidityCase{"257 flags of two code points each",
                                   [](Config& c) { global(c).name = repeated("🇫🇷", 257); }, false},
                      ValidityCase{"256 flags of two code points each",
                                   [](Config& c) { global(c).name = repeated("🇫🇷", 256); }, true}));

// Sides must be two different numbers from 3 to 255. The time limits belong to the allowed range:
// 0.2 to 2.0 for duration and 0.15 to 0.7 for interval. NaN needs its own cases because
// comparisons such as x < 0.2 and x > 2.0 are both false for it, so a check that looks just for
// values outside the range would let it through.
INSTANTIATE_TEST_SUITE_P(
    SidesAndTiming, ConfigValidity,
    ::testing::Values(
        ValidityCase{"sides 4, 4",
                     [](Config& c) {
                         // Both numbers are in range, so their being equal is what counts.
                         c.sides = {4, 4};
                     },
                     false},
        ValidityCase{"sides 2, 3",
                     [](Config& c) {
                         // 3 is the lowest side allowed; 2 lies just below it.
                         c.sides = {2, 3};
                     },
                     false},
        ValidityCase{"sides 3, 4, 5",
                     [](Config& c) {
                         // Three distinct numbers in range: the count is what breaks the rule.
                         c.sides = {3, 4, 5};
                     },
                     false},
        ValidityCase{"sides 3", [](Config& c) { c.sides = {3}; }, false},
        ValidityCase{"sides 255, 3",
                     [](Config& c) {
                         // 255 is the upper limit, and placing the larger number first shows that
                         // the pair need not be ascending.
                         c.sides = {255, 3};
                     },
                     true},
        ValidityCase{"sides 256, 3",
                     [](Config& c) {
                         // One above the upper limit, with the other side left valid.
                         c.sides = {256, 3};
                     },
                     false},
        ValidityCase{"duration 2.0", [](Config& c) { c.duration = 2.0; }, true},
        ValidityCase{"duration 0.2", [](Config& c) { c.duration = 0.2; }, true},
        ValidityCase{"duration 2.0000001", [](Config& c) { c.duration = 2.0000001; }, false},
        ValidityCase{"duration 0.19", [](Config& c) { c.duration = 0.19; }, false},
        ValidityCase{"duration NaN", [](Config& c) { c.duration = std::nan(""); }, false},
        ValidityCase{"interval 0.15", [](Config& c) { c.interval = 0.15; }, true},
        ValidityCase{"interval 0.7", [](Config& c) { c.interval = 0.7; }, true},
        ValidityCase{"interval 0.1499", [](Config& c) { c.interval = 0.1499; }, false},
        ValidityCase{"interval 0.71", [](Config& c) { c.interval = 0.71; }, false},
        ValidityCase{"interval NaN", [](Config& c) { c.interval = std::nan(""); }, false},
        ValidityCase{"interval infinite",
                     [](Config& c) { c.interval = std::numeric_limits<double>::infinity(); },
                     false}));

// A rule key is a button number from 1 to 255, a slash and the exact name of a trigger. The number
// must be in its plain form, without sign, leading zero or space, so "3/Single click" is accepted
// in one spelling and "03/Single click" cannot stand beside it as a second key for the same
// button. Trigger names are compared with their case, and nothing may follow them.
INSTANTIATE_TEST_SUITE_P(
    RuleKeys, ConfigValidity,
    ::testing::Values(
        ValidityCase{"1/Single click",
                     [](Config& c) { rule(c, "1/Single click", Action::disabled()); }, true},
        ValidityCase{"255/Click and hold",
                     [](Config& c) { rule(c, "255/Click and hold", Action::disabled()); }, true},
        ValidityCase{"0/Single click",
                     [](Config& c) { rule(c, "0/Single click", Action::disabled()); }, false},
        ValidityCase{"256/Single click",
                     [](Config& c) { rule(c, "256/Single click", Action::disabled()); }, false},
        ValidityCase{"03/Single click",
                     [](Config& c) { rule(c, "03/Single click", Action::disabled()); }, false},
        ValidityCase{"+3/Single click",
                     [](Config& c) { rule(c, "+3/Single click", Action::disabled()); }, false},
        ValidityCase{"-3/Single click",
                     [](Config& c) { rule(c, "-3/Single click", Action::disabled()); }, false},
        ValidityCase{" 3/Single click",
                     [](Config& c) { rule(c, " 3/Single click", Action::disabled()); }, false},
        ValidityCase{"3/single click",
                     [](Config& c) { rule(c, "3/single click", Action::disabled()); }, false},
        ValidityCase{"3/Single click/",
                     [](Config& c) { rule(c, "3/Single click/", Action::disabled()); }, false},
        ValidityCase{"3/Move left", [](Config& c) { rule(c, "3/Move left", Action::disabled()); },
                     false},
        ValidityCase{"3 without trigger", [](Config& c) { rule(c, "3", Action::disabled()); },
                     false},
        ValidityCase{"/Single click",
                     [](Config& c) { rule(c, "/Single click", Action::disabled()); }, false},
        ValidityCase{"rule in an application profile",
                     [](Config& c) {
                         // The global profile is untouched and valid, so this refusal shows that
                         // rules of other profiles are checked too. The key has one letter too
                         // many.
                         c.profiles["com.apple.Safari"] = {"Safari",
                                                           {{"4/Double clicks", Action::native()}}};
                     },
                     false}));

using Direction = Action::Scroll::Direction;

// Drags need one of the named directions, spelled in lower case after "Drag". A click may name
// buttons 0 to 15, a scroll goes 1 to 20 notches, and distance runs from 10 to 150, limits
// included. Button 0 can be the target of a click although "0/Drag left" is refused as a key. The
// two numbers are also compared with each other: "12/Long press" may click 2 but not 12.
INSTANTIATE_TEST_SUITE_P(
    DragsClicksAndScrolls, ConfigValidity,
    ::testing::Values(
        ValidityCase{"4/Drag up", [](Config& c) { rule(c, "4/Drag up", Action::disabled()); },
                     true},
        ValidityCase{"255/Drag right",
                     [](Config& c) { rule(c, "255/Drag right", Action::click(2)); }, true},
        ValidityCase{"4/drag up", [](Config& c) { rule(c, "4/drag up", Action::disabled()); },
                     false},
        ValidityCase{"4/Drag Up", [](Config& c) { rule(c, "4/Drag Up", Action::disabled()); },
                     false},
        ValidityCase{"4/Drag", [](Config& c) { rule(c, "4/Drag", Action::disabled()); }, false},
        ValidityCase{"0/Drag left", [](Config& c) { rule(c, "0/Drag left", Action::click(2)); },
                     false},
        ValidityCase{"click primary", [](Config& c) { rule(c, "4/Single click", Action::click(0)); },
                     true},
        ValidityCase{"click 15", [](Config& c) { rule(c, "4/Single click", Action::click(15)); },
                     true},
        ValidityCase{"click 16", [](Config& c) { rule(c, "4/Single click", Action::click(16)); },
                     false},
        ValidityCase{"click -1", [](Config& c) { rule(c, "4/Single click", Action::click(-1)); },
                     false},
        // A button that clicks itself would press itself again without end, in any
        // interaction and profile.
        ValidityCase{"4 clicks itself",
                     [](Config& c) { rule(c, "4/Single click", Action::click(4)); }, false},
        ValidityCase{"2 clicks itself on a drag",
                     [](Config& c) { rule(c, "2/Drag down", Action::click(2)); }, false},
        ValidityCase{"an application's button clicks itself",
                     [](Config& c) {
                         // 12 is allowed both as a key and as a target, so the refusal comes from
                         // the two being equal. It also shows that the comparison is made outside
                         // the global profile.
                         c.profiles["org.example.app"] = {"App",
                                                          {{"12/Long press", Action::click(12)}}};
                     },
                     false},
        ValidityCase{"12 clicks 2",
                     [](Config& c) { rule(c, "12/Long press", Action::click(2)); }, true},
        ValidityCase{"scroll 1", [](Config& c) { rule(c, "4/Single click",
                                                        Action::scroll(Direction::up, 1)); },
                     true},
        ValidityCase{"scroll 20", [](Config& c) { rule(c, "4/Single click",
                                                         Action::scroll(Direction::left, 20)); },
                     true},
        ValidityCase{"scroll 0", [](Config& c) { rule(c, "4/Single click",
                                                        Action::scroll(Direction::down, 0)); },
                     false},
        ValidityCase{"scroll 21", [](Config& c) { rule(c, "4/Single click",
                                                         Action::scroll(Direction::right, 21)); },
                     false},
        ValidityCase{"distance 10", [](Config& c) { c.distance = 10; }, true},
        ValidityCase{"distance 150", [](Config& c) { c.distance = 150; }, true},
        ValidityCase{"distance 9", [](Config& c) { c.distance = 9; }, false},
        ValidityCase{"distance 151", [](Config& c) { c.distance = 151; }, false},
        ValidityCase{"distance negative", [](Config& c) { c.distance = -40; }, false}));

// A preset must match a catalogue name including its case. Web addresses need http or https, in
// any case of letters, and a host; file URLs must have no host, not even localhost; other schemes
// and relative references are refused. A key action holds 1 to 16 chords, and a single bad one
// spoils the list. The refused addresses still parse as URLs, since url() would otherwise fail the
// test, so it is valid() that turns them down.
INSTANTIATE_TEST_SUITE_P(
    Actions, ConfigValidity,
    ::testing::Values(
        ValidityCase{"catalogue preset",
                     [](Config& c) { rule(c, "4/Single click", Action::preset("Back")); }, true},
        ValidityCase{"preset in other case",
                     [](Config& c) { rule(c, "4/Single click", Action::preset("back")); }, false},
        ValidityCase{"removed preset",
                     [](Config& c) { rule(c, "4/Single click", Action::preset("Next window")); },
                     false},
        ValidityCase{"https address",
                     [](Config& c) {
                         // url() runs when the case runs, not when the table is built, so a parse
                         // failure is reported under this case.
                         rule(c, "4/Single click", Action::open(url("https://example.org/a")));
                     },
                     true},
        ValidityCase{
            "HTTP address in capitals",
            [](Config& c) { rule(c, "4/Single click", Action::open(url("HTTP://example.org"))); },
            true},
        ValidityCase{
            "http without host",
            [](Config& c) { rule(c, "4/Single click", Action::open(url("http:///path"))); }, false},
        ValidityCase{
            "ftp address",
            [](Config& c) { rule(c, "4/Single click", Action::open(url("ftp://example.org/"))); },
            false},
        ValidityCase{"application file URL",
                     [](Config& c) {
                         // Three slashes leave the host empty, which is the accepted form.
                         rule(c, "4/Single click",
                              Action::open(url(
                                  "file:///usr/share/applications/org.gnome.Calculator.desktop")));
                     },
                     true},
        ValidityCase{"folder file URL",
                     [](Config& c) {
                         // Made from a path instead of parsed text, so this case does not pass
                         // through url().
                         rule(c, "4/Single click", Action::open(Url::file("/home/me/Docs", true)));
                     },
                     true},
        ValidityCase{"file URL with host",
                     [](Config& c) {
                         // With two slashes, "server" is the host and "/share/a" the path.
                         rule(c, "4/Single click", Action::open(url("file://server/share/a")));
                     },
                     false},
        ValidityCase{
            "file URL with localhost",
            [](Config& c) { rule(c, "4/Single click", Action::open(url("file://localhost/a"))); },
            false},
        ValidityCase{
            "relative reference",
            [](Config& c) { rule(c, "4/Single click", Action::open(url("Documents/a.txt"))); },
            false},
        ValidityCase{"one chord",
                     [](Config& c) { rule(c, "4/Single click", Action::keys(chords(1))); }, true},
        ValidityCase{"16 chords",
                     [](Config& c) { rule(c, "4/Single click", Action::keys(chords(16))); }, true},
        ValidityCase{"no chords",
                     [](Config& c) { rule(c, "4/Single click", Action::keys(chords(0))); }, false},
        ValidityCase{"17 chords",
                     [](Config& c) { rule(c, "4/Single click", Action::keys(chords(17))); }, false},
        ValidityCase{"one invalid chord among valid ones",
                     [](Config& c) {
                         // Three chords are well within the limit of 16, so the length cannot
                         // cause the refusal.
                         auto list = chords(3);
                         // The bad chord sits between two good ones; a check of just the first or
                         // the last would miss it.
                         list[1] = Chord{40, 0, "K"};
                         rule(c, "4/Single click", Action::keys(list));
                     },
                     false},
        ValidityCase{"native", [](Config& c) { rule(c, "4/Single click", Action::native()); },
                     true},
        ValidityCase{"disabled", [](Config& c) { rule(c, "4/Long press", Action::disabled()); },
                     true}));

}  // namespace
}  // namespace vostrel
