#pragma once

#include <QFontInfo>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vostrel::testing {

// VOSTREL_TEST_FONT names the family the view tests take as the system font (DejaVu Sans, Noto
// Sans, Cantarell, ...): fontconfig is handed a file that puts it first for every family asked,
// before the machine's own settings, as a desktop's font setting does. Call before the
// application is made.
class TestFont {
public:
    TestFont() {
        const char* family = std::getenv("VOSTREL_TEST_FONT");
        if (!family || !*family) return;
        family_ = QString::fromUtf8(family);
        char pattern[] = "/tmp/vostrel-font-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        folder_ = pattern;
        const auto file = folder_ / "fonts.conf";
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n"
                               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                               "<fontconfig>\n"
                               "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                               "  <match target=\"pattern\">\n"
                               "    <edit name=\"family\" mode=\"prepend_first\" binding=\"strong\">"
                               "<string>"
                            << family
                            << "</string></edit>\n"
                               "  </match>\n"
                               "</fontconfig>\n";
        ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
    }
    ~TestFont() {
        std::error_code error;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
    }
    TestFont(const TestFont&) = delete;
    TestFont& operator=(const TestFont&) = delete;

    // With the application made: false, and why, when the family asked for is not what Qt
    // draws with (not installed: scripts/packages.txt lists the fonts).
    bool inPlace() const {
        if (family_.isEmpty()) return true;
        const QString drawn = QFontInfo(QGuiApplication::font()).family();
        if (drawn == family_) return true;
        std::fprintf(stderr, "VOSTREL_TEST_FONT asks for \"%s\" but the views draw with \"%s\"\n",
                     qPrintable(family_), qPrintable(drawn));
        return false;
    }

private:
    QString family_;
    std::filesystem::path folder_;
};

}  // namespace vostrel::testing
