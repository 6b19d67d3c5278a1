#include "app/ui/utf8_locale.hpp"

#include <langinfo.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace vostrel::testing {
namespace {

// The environment's locale variables, set for a case and put back after it, with the
// process's locale.
class Utf8LocaleTest : public ::testing::Test {
protected:
    static constexpr const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};

    void SetUp() override {
        processLocale_ = std::setlocale(LC_ALL, nullptr);
        for (int i = 0; i < 3; ++i) {
            if (const char* value = std::getenv(names[i])) saved_[i] = value;
            ::unsetenv(names[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                ::setenv(names[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(names[i]);
        }
        std::setlocale(LC_ALL, processLocale_.c_str());
    }

    static std::optional<std::string> variable(const char* name) {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    }

    // The character set a program that reads the environment now (as Qt does) gets.
    static std::string codeset() {
        std::setlocale(LC_ALL, "");
        return ::nl_langinfo(CODESET);
    }

private:
    std::string processLocale_;
    std::optional<std::string> saved_[3];
};

TEST_F(Utf8LocaleTest, NoLocaleAtAllGetsUtf8UntilRestored) {
    {
        Utf8Locale utf8;
        EXPECT_EQ(codeset(), "UTF-8");
        EXPECT_EQ(variable("LC_ALL"), std::nullopt);
        utf8.restore();
        EXPECT_EQ(variable("LC_CTYPE"), std::nullopt);
        EXPECT_NE(codeset(), "UTF-8");
    }
    EXPECT_EQ(variable("LC_CTYPE"), std::nullopt);
}

TEST_F(Utf8LocaleTest, ACLocaleInLcAllIsOverriddenThereAndPutBack) {
    ::setenv("LC_ALL", "C", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    {
        const Utf8Locale utf8;
        EXPECT_EQ(codeset(), "UTF-8");
        EXPECT_EQ(variable("LANG"), "C.UTF-8");
    }
    EXPECT_EQ(variable("LC_ALL"), "C");
    EXPECT_EQ(variable("LC_CTYPE"), std::nullopt);
}

TEST_F(Utf8LocaleTest, AUtf8LocaleIsLeftAlone) {
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_CTYPE", "C.UTF-8", 1);
    const Utf8Locale utf8;
    EXPECT_EQ(variable("LC_ALL"), std::nullopt);
    EXPECT_EQ(variable("LC_CTYPE"), "C.UTF-8");
    EXPECT_EQ(variable("LANG"), "C.UTF-8");
}

}  // namespace
}  // namespace vostrel::testing
