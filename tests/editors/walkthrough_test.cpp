/*
 * Compares the Config returned by withGlobalClick and withSides with what went in: a single click
 * rule added under the "*" profile, or the sides in the order given.
 */
#include <gtest/gtest.h>

#include "app/ui/editors/walkthrough.hpp"

namespace vostrel {
namespace {

TEST(Walkthrough, GlobalClickSetsOnlyThatRule) {
    Config config;
    config.profiles.at("*").rules.emplace("3/Long press", Action::disabled());
    const Config back = withGlobalClick(config, 3, "Back");
    EXPECT_EQ(back.profiles.at("*").rules.at("3/Single click"), Action::preset("Back"));
    EXPECT_EQ(back.profiles.at("*").rules.at("3/Long press"), Action::disabled());
    EXPECT_EQ(back.profiles.at("*").rules.size(), 2u);
}

TEST(Walkthrough, GlobalClickWithoutGlobalProfileChangesNothing) {
    Config config;
    // A default Config already has "*", which the first test's at() relies on, so it has to be
    // removed here.
    config.profiles.clear();
    config.profiles.emplace("org.example.App", Profile{"App", {}});
    EXPECT_EQ(withGlobalClick(config, 3, "Back"), config);
}

TEST(Walkthrough, FoundButtonsBecomeTheSides) {
    EXPECT_EQ(withSides(Config{}, {4, 3}).sides, (std::vector<std::int64_t>{4, 3}));
}

}  // namespace
}  // namespace vostrel
