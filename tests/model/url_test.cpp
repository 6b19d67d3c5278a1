/*
 * Checks how Url takes an address apart, which texts it refuses, and how it builds file addresses
 * from paths. The parse tables compare each part with a literal, while the file tests go the other
 * way round: they build a Url from a path, take its absolute text and parse that again, expecting
 * an equal Url with the same path. Table rows cover the individual rules, and a run over random
 * bytes covers combinations that the rows do not list.
 */
#include "model/url.hpp"

#include <gtest/gtest.h>

#include "escaped.hpp"

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace vostrel {
namespace {

using testing::escaped;

struct Parsed {
    const char* text;
    const char* scheme;
    const char* host;
    const char* path;
    const char* last;
    const char* extension;
    bool file;
    bool web;
};

void PrintTo(const Parsed& c, std::ostream* os) {
    *os << escaped(c.text);
}

class UrlParse : public ::testing::TestWithParam<Parsed> {};

TEST_P(UrlParse, ReadsTheParts) {
    const Parsed& c = GetParam();
    std::optional<Url> url = Url::parse(c.text);
    // A failed parse must end the test here, because the checks below dereference the optional.
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->absolute(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->lastComponent(), c.last);
    EXPECT_EQ(url->extension(), c.extension);
    EXPECT_EQ(url->isFile(), c.file);
    EXPECT_EQ(web(*url), c.web);
}

// Brackets, user info and port are left out of the host, so "[::1]:8080" gives "::1". The root
// path keeps its slash and is its own last component. An extension starts at the last dot, giving
// "gz" for "backup.tar.gz", but a leading dot does not count, so ".profile" has none. The web rows
// need http or https in any case plus a host.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlParse,
    ::testing::Values(
        Parsed{"https://example.com", "https", "example.com", "", "", "", false, true},
        Parsed{"HTTPS://Example.com/a/b.html?q=1#x", "HTTPS", "Example.com", "/a/b.html", "b.html",
               "html", false, true},
        Parsed{"hTtP://example.com/a%20b/", "hTtP", "example.com", "/a b", "a b", "", false, true},
        Parsed{"http://[::1]:8080/", "http", "::1", "/", "/", "", false, true},
        Parsed{"http://user:pw@host:80/x", "http", "host", "/x", "x", "", false, true},
        // No host: not a web address.
        Parsed{"http:///path", "http", "", "/path", "path", "", false, false},
        Parsed{"http:", "http", "", "", "", "", false, false},
        Parsed{"ftp://example.com/x", "ftp", "example.com", "/x", "x", "", false, false},
        Parsed{"mailto:someone@example.com", "mailto", "", "someone@example.com",
               "someone@example.com", "com", false, false},
        Parsed{"file:///Applications/Calculator.app/", "file", "", "/Applications/Calculator.app",
               "Calculator.app", "app", true, false},
        Parsed{"FILE:///usr/share/applications/org.gnome.Calculator.desktop", "FILE", "",
               "/usr/share/applications/org.gnome.Calculator.desktop",
               "org.gnome.Calculator.desktop", "desktop", true, false},
        Parsed{"file://localhost/etc/hosts", "file", "localhost", "/etc/hosts", "hosts", "", true,
               false},
        Parsed{"file:/etc/hosts", "file", "", "/etc/hosts", "hosts", "", true, false},
        Parsed{"file:///", "file", "", "/", "/", "", true, false},
        Parsed{"file:///home/me/.profile", "file", "", "/home/me/.profile", ".profile", "", true,
               false},
        Parsed{"file:///home/me/backup.tar.gz", "file", "", "/home/me/backup.tar.gz",
               "backup.tar.gz", "gz", true, false},
        Parsed{"file:///home/me/R%C3%A9sum%C3%A9.pdf", "file", "", "/home/me/Résumé.pdf",
               "Résumé.pdf", "pdf", true, false},
        Parsed{"relative/notes.txt", "", "", "relative/notes.txt", "notes.txt", "txt", false,
               false}));

struct Refused {
    const char* text;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << escaped(c.text);
}

class UrlRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(UrlRefused, GivesNothing) {
    EXPECT_FALSE(Url::parse(GetParam().text)) << GetParam().text;
}

// Each row breaks one rule: no text at all, a space or a percent sign in the host, an escape that
// is not hexadecimal, a raw non-ASCII byte, a port that is not a number, an empty scheme, or a
// leading space.
INSTANTIATE_TEST_SUITE_P(Texts, UrlRefused,
                         ::testing::Values(Refused{""}, Refused{"http://exa mple.com"},
                                           Refused{"https://ex%ample.com"},
                                           Refused{"http://host/%zz"},
                                           Refused{"http://h\xC3\xA4.com/"},
                                           Refused{"http://host:port/"}, Refused{":abc"},
                                           Refused{" https://example.com"},
                                           // A NUL would cut the path short at the system.
                                           Refused{"file:///tmp/a%00b"}));

TEST(Url, TextWithEmbeddedNulIsRefused) {
    // The length is given because construction from the bare literal would stop at the NUL and
    // leave a valid address. It counts 20 characters up to the slash, then the NUL and the x.
    EXPECT_FALSE(Url::parse(std::string("https://example.com/\0x", 22)));
}

// The directory flag decides whether the absolute text ends in a slash; the decoded path has none
// either way, except for the root.
struct FileCase {
    const char* path;
    bool directory;
    const char* absolute;
    const char* decoded;
    const char* last;
    const char* extension;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << escaped(c.path);
}

class UrlFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(UrlFile, BuildsTheAbsoluteTextAndReadsBack) {
    const FileCase& c = GetParam();
    Url url = Url::file(c.path, c.directory);
    EXPECT_EQ(url.absolute(), c.absolute);
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(url.host(), "");
    EXPECT_EQ(url.path(), c.decoded);
    EXPECT_EQ(url.lastComponent(), c.last);
    EXPECT_EQ(url.extension(), c.extension);
    EXPECT_TRUE(url.isFile());
    EXPECT_FALSE(web(url));

    // What is stored is the absolute text; reading it back must give the same URL and parts.
    std::optional<Url> reread = Url::parse(url.absolute());
    ASSERT_TRUE(reread) << url.absolute();
    EXPECT_EQ(*reread, url);
    EXPECT_EQ(reread->path(), url.path());
    EXPECT_EQ(reread->host(), url.host());
}

// Characters that would end the path or start an escape are encoded, so "%#?[" becomes
// "%25%23%3F%5B", while ";=,+@:" stay as they are. Non-ASCII text is escaped byte by byte, é
// giving %C3%A9. A relative path is placed under the root.
INSTANTIATE_TEST_SUITE_P(
    Paths, UrlFile,
    ::testing::Values(
        FileCase{"/Applications/Calculator.app", true, "file:///Applications/Calculator.app/",
                 "/Applications/Calculator.app", "Calculator.app", "app"},
        FileCase{"/tmp/folder/", true, "file:///tmp/folder/", "/tmp/folder", "folder", ""},
        FileCase{"/home/me/My File.txt", false, "file:///home/me/My%20File.txt",
                 "/home/me/My File.txt", "My File.txt", "txt"},
        FileCase{"/home/me/Résumé.pdf", false, "file:///home/me/R%C3%A9sum%C3%A9.pdf",
                 "/home/me/Résumé.pdf", "Résumé.pdf", "pdf"},
        FileCase{"/a/100%#?[x].txt", false, "file:///a/100%25%23%3F%5Bx%5D.txt", "/a/100%#?[x].txt",
                 "100%#?[x].txt", "txt"},
        FileCase{"/a/b;c=d,e+f@g:h", false, "file:///a/b;c=d,e+f@g:h", "/a/b;c=d,e+f@g:h",
                 "b;c=d,e+f@g:h", ""},
        FileCase{"/", true, "file:///", "/", "/", ""},
        FileCase{"relative.txt", false, "file:///relative.txt", "/relative.txt", "relative.txt",
                 "txt"}));

// Any byte a file name may hold, valid UTF-8 or not, survives storing and reading back.
TEST(Url, FileUrlsOfArbitraryPathsReadBackExactly) {
    std::mt19937 random(7);
    // Starts at 1 because a NUL ends the path, which has its own test below.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 2000; ++round) {
        std::string path = "/";
        for (int i = length(random); i > 0; --i) path.push_back(static_cast<char>(byte(random)));
        // A closing slash would be dropped from the decoded path and break the exact comparison.
        // An empty draw is covered too, as "/" becomes "/x".
        if (path.back() == '/') path.push_back('x');
        const bool directory = round % 2 == 0;
        Url url = Url::file(path, directory);
        EXPECT_EQ(url.path(), path);
        EXPECT_EQ(url.absolute().ends_with('/'), directory);
        std::optional<Url> reread = Url::parse(url.absolute());
        ASSERT_TRUE(reread) << url.absolute();
        EXPECT_EQ(*reread, url);
        EXPECT_EQ(reread->path(), path) << url.absolute();
        EXPECT_TRUE(reread->isFile());
        // The random bytes include slashes, so a path may begin with two of them; what follows
        // must still not be read as a host.
        EXPECT_EQ(reread->host(), "");
    }
}

TEST(Url, FilePathEndsAtNul) {
    // The 18 bytes are 6 for "/tmp/a", the NUL, and 11 for the rest, which must not reach the
    // address.
    Url url = Url::file(std::string("/tmp/a\0/etc/passwd", 18), false);
    EXPECT_EQ(url.absolute(), "file:///tmp/a");
    EXPECT_EQ(url.path(), "/tmp/a");
}

TEST(Url, EqualityIsByAbsoluteText) {
    EXPECT_EQ(*Url::parse("https://example.com/"), *Url::parse("https://example.com/"));
    EXPECT_NE(*Url::parse("https://example.com/"), *Url::parse("https://example.com"));
    EXPECT_NE(*Url::parse("HTTPS://example.com/"), *Url::parse("https://example.com/"));
    EXPECT_EQ(Url::file("/tmp/x", false), *Url::parse("file:///tmp/x"));
    EXPECT_NE(Url::file("/tmp/x", true), *Url::parse("file:///tmp/x"));
}

}  // namespace
}  // namespace vostrel
