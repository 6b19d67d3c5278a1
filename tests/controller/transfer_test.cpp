/*
 * Exercises the settings calls that move configuration through files and dialogs, and the desktop
 * entry parser that gives a new profile its id and name. A typical test sets an answer on the fake
 * dialogs, calls transfer or profile, then compares the configuration, the window message and the
 * journal of side effects. The flag picks the direction: transfer(false) exports and
 * transfer(true) imports, while profile(false) adds an empty profile and profile(true) copies the
 * rules of the one being edited. The answer has to be set before the call, because the dialog is
 * answered during it. Files live in a temporary folder made for the running test.
 */
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/controller/desktop_entry.hpp"
#include "harness.hpp"
#include "model/json.hpp"

namespace vostrel::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Shared by the tests whose import is accepted; comparing the whole text also proves that no
// failure was reported instead.
constexpr const char* importedLine =
    "Imported with remapping paused. Review all actions before enabling.";

// Gives a test its own folder on disk and a known configuration to send through it, on top of the
// controller and fakes of the base fixture.
class TransferTest : public ControllerTest {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so it needs a writable string, and the
        // folder can be taken from the pattern only after the call.
        std::string pattern = (fs::temp_directory_path() / "controller-transfer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string file(const std::string& name) const { return (folder / name).string(); }

    // Replaces whatever the file held. The temporary stream is closed at the end of the statement,
    // so the bytes can be read back by the next one.
    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string rather than an error, so a missing export
    // shows up as a mismatch with the expected text.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Creates the parent folders too, so a test can choose the path that the id is derived from.
    // The returned full path can serve directly as a dialog answer.
    std::string entry(
        const std::string& relative,
        const std::string& text = "[Desktop Entry]\nType=Application\nName=Editor\n") {
        const fs::path path = folder / relative;
        fs::create_directories(path.parent_path());
        write(path.string(), text);
        return path.string();
    }

    // Builds a fresh value on each call, so tests can use it both as input and as the untouched
    // expectation. The rule "5/Single click" is in both profiles with different actions, Copy and
    // native, so mixing up the profiles would show.
    static Config mappings() {
        Config config;
        config.setup = true;
        config.sides = {5, 8};
        config.duration = 0.9;
        config.interval = 0.4;
        config.profiles["*"].rules["5/Single click"] = Action::preset("Copy");
        config.profiles["org.kde.dolphin"] =
            Profile{"Dolphin",
                    {{"8/Long press", Action::disabled()}, {"5/Single click", Action::native()}}};
        return config;
    }

    fs::path folder;
};

TEST_F(TransferTest, ExportWritesTheIndentedSortedDocument) {
    Controller& c = make(mappings());
    dialogs.saveAnswer = file("Vostrel.json");
    c.settings().transfer(false);
    EXPECT_EQ(journal.take(), Strings{"save dialog Vostrel.json"});
    // Compared byte for byte, so a change of indentation or key order in the file fails here even
    // if the content is equal.
    EXPECT_EQ(read(file("Vostrel.json")), encode(mappings(), JsonLayout::indented).value());
    EXPECT_EQ(c.window().message(), "");
}

TEST_F(TransferTest, ExportReplacesAnExistingFileWhole) {
    Controller& c = make(mappings());
    // Far longer than the exported document: if the export wrote over the start without
    // truncating, a tail of x characters would remain.
    write(file("old.json"), std::string(100000, 'x'));
    dialogs.saveAnswer = file("old.json");
    c.settings().transfer(false);
    EXPECT_EQ(read(file("old.json")), encode(mappings(), JsonLayout::indented).value());
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// No answer is set on the dialogs, which stands for the user cancelling. The journal proves that
// all three dialogs were still opened.
TEST_F(TransferTest, ACancelledDialogChangesNothing) {
    Controller& c = make(mappings());
    // Counting the signals is stricter than reading the message at the end, since a message that
    // was set and then cleared would count as well.
    QSignalSpy message(&c.window(), &WindowState::messageChanged);
    c.settings().transfer(false);
    c.settings().transfer(true);
    c.settings().profile(false);
    EXPECT_EQ(journal.take(), (Strings{"save dialog Vostrel.json", "open dialog json",
                                       "open dialog application /usr/share/applications"}));
    EXPECT_EQ(message.count(), 0);
    EXPECT_EQ(c.settings().config(), mappings());
}

TEST_F(TransferTest, AFailedExportIsShown) {
    Controller& c = make(mappings());
    // The folder "missing" is not created, so the write fails. The message names the file without
    // its folder.
    dialogs.saveAnswer = file("missing/Vostrel.json");
    c.settings().transfer(false);
    EXPECT_EQ(c.window().message(), "Could not write “Vostrel.json”: No such file or directory.");
}

TEST_F(TransferTest, ExportThenImportRestoresTheMappingsPaused) {
    Controller& c = running(mappings());
    dialogs.saveAnswer = file("Vostrel.json");
    c.settings().transfer(false);

    // Replaces the exported mappings with a different configuration, so that the import has
    // something to restore. The dock setting belongs to this local state and is expected to
    // survive the import.
    Config local = ready();
    local.dock = false;
    c.settings().setConfig(local);
    c.window().setEditing("org.kde.dolphin");
    // Drops what the export and the local change recorded, so the comparison below covers the
    // import alone.
    journal.take();

    dialogs.openAnswer = file("Vostrel.json");
    c.settings().transfer(true);
    Config expected = mappings();
    expected.enabled = false;
    expected.dock = false;
    EXPECT_EQ(c.settings().config(), expected);
    // The import leaves the profile that was being edited and returns to "*", with side 5
    // selected, the first of the imported pair {5, 8}.
    EXPECT_EQ(c.window().editing(), "*");
    EXPECT_EQ(c.window().selected(), 5);
    EXPECT_EQ(c.window().message(), importedLine);
    // The order matters: the engine is reset before the new settings are saved and flushed, and
    // receives them afterwards.
    EXPECT_EQ(journal.take(), (Strings{"open dialog json", "send reset", "save settings", "flush",
                                       "send settings", "frontmost"}));
}

TEST_F(TransferTest, AnImportThatCannotBeSavedShowsTheFailure) {
    write(file("in.json"), encode(mappings()).value());
    Controller& c = make(ready());
    // The import itself is readable and valid, so the failure comes from storing it. The message
    // reports that failure instead of the success line, and the configuration in memory is paused
    // all the same.
    preferences.failWrites = true;
    dialogs.openAnswer = file("in.json");
    c.settings().transfer(true);
    EXPECT_EQ(c.window().message(), "The disk is full.");
    EXPECT_FALSE(c.settings().config().enabled);
}

TEST_F(TransferTest, ImportKeepsThisInstallationsSetup) {
    for (bool installed : {true, false}) {
        Config file = mappings();
        // The file carries the opposite of the local flag, so taking the value from the file would
        // fail in both passes.
        file.setup = !installed;
        // The local variable hides the fixture's method of the same name, hence the explicit this.
        write(this->file("in.json"), encode(file).value());
        Config local;
        local.setup = installed;
        Controller& c = make(local);
        dialogs.openAnswer = this->file("in.json");
        c.settings().transfer(true);
        EXPECT_EQ(c.settings().config().setup, installed);
    }
}

TEST_F(TransferTest, ImportMigratesAnOlderVersion) {
    auto json = nlohmann::json::parse(encode(mappings()).value());
    // Relabels a current document as version 1 and adds a rule for "5/Move left". The expected
    // result is the plain mappings, so the migration has to drop that rule and keep the others.
    json["version"] = 1;
    json["profiles"]["*"]["rules"]["5/Move left"] = {{"disabled", nlohmann::json::object()}};
    write(file("v1.json"), json.dump());
    Controller& c = make(ready());
    dialogs.openAnswer = file("v1.json");
    c.settings().transfer(true);
    Config expected = mappings();
    expected.enabled = false;
    EXPECT_EQ(c.settings().config(), expected);
    EXPECT_EQ(c.window().message(), importedLine);
}

// A refused import says first that it failed and nothing changed, then why, and names the
// member where one is to blame.
TEST_F(TransferTest, RefusedImportsLeaveTheConfigurationAlone) {
    const std::string valid = encode(mappings()).value();
    // Trailing spaces are legal JSON, so padding changes the size and not the meaning. The size
    // must not be below that of the valid text, or the unsigned subtraction would wrap.
    auto padded = [&](std::size_t size) { return valid + std::string(size - valid.size(), ' '); };
    auto broken = nlohmann::json::parse(valid);
    broken["sides"] = {4, 4};
    auto mistyped = nlohmann::json::parse(valid);
    mistyped["profiles"]["*"]["rules"]["3/Single click"] = {{"preset", 4}};
    const QString failed = "Import failed; nothing changed. ";
    const QString invalid = failed + "Invalid or unsupported Vostrel configuration.";
    // With both texts empty a case still demands the common prefix and some reason after it,
    // because an empty string is contained in any message.
    struct Case {
        std::string bytes;
        QString exactly;   // the whole message, when known
        QString mentions;  // else a part of it after `failed`
    };
    // In order: one byte over the limit, two equal sides, a preset that is a number instead of a
    // name, JSON cut off before its closing brace, and an empty file. The exact reason is left
    // open for the last two.
    const std::vector<Case> cases{{padded(2'000'001), invalid, {}},
                                  {broken.dump(), invalid, {}},
                                  {mistyped.dump(), {}, "3/Single click"},
                                  {"{\"version\": 3", {}, {}},
                                  {"", {}, {}}};
    for (const auto& [bytes, exactly, mentions] : cases) {
        write(file("in.json"), bytes);
        Controller& c = running(ready());
        dialogs.openAnswer = file("in.json");
        c.settings().transfer(true);
        EXPECT_EQ(c.settings().config(), ready());
        const QString message = c.window().message();
        if (!exactly.isEmpty()) {
            EXPECT_EQ(message, exactly);
        }
        EXPECT_TRUE(message.startsWith(failed)) << message.toStdString();
        EXPECT_GT(message.size(), failed.size()) << message.toStdString();
        EXPECT_TRUE(message.mid(failed.size()).contains(mentions)) << message.toStdString();
        // Neither the disk nor the engine may see a refused import, even if the configuration in
        // memory ends up equal.
        EXPECT_EQ(journal.only("save"), Strings{});
        EXPECT_EQ(sent(), Strings{});
        journal.take();
    }
}

TEST_F(TransferTest, AFileOfExactlyTheLimitIsRead) {
    const std::string valid = encode(mappings()).value();
    // The newlines bring the file to exactly 2,000,000 bytes; the test of refused imports shows
    // that one more byte is too many.
    write(file("in.json"), valid + std::string(2'000'000 - valid.size(), '\n'));
    Controller& c = make(ready());
    dialogs.openAnswer = file("in.json");
    c.settings().transfer(true);
    EXPECT_EQ(c.window().message(), importedLine);
}

TEST_F(TransferTest, AnUnreadableFileIsShown) {
    // A pipe would block the read until some other program wrote to it and closed it.
    ASSERT_EQ(::mkfifo(file("pipe.json").c_str(), 0600), 0);
    std::filesystem::create_directory(file("folder.json"));
    const std::pair<const char*, const char*> cases[] = {
        {"absent.json", "Could not read “absent.json”: No such file or directory."},
        {"pipe.json", "Could not read “pipe.json”: Not a regular file."},
        {"folder.json", "Could not read “folder.json”: Is a directory."},
    };
    // One controller takes all three files, so each message has to replace the one before it.
    Controller& c = make(ready());
    const Config before = c.settings().config();
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        dialogs.openAnswer = file(name);
        c.settings().transfer(true);
        EXPECT_EQ(c.window().message(), message);
        EXPECT_EQ(c.settings().config(), before);
    }
}

TEST_F(TransferTest, AddingAnApplicationCreatesAnEmptyProfile) {
    Controller& c = running(mappings());
    dialogs.applicationAnswer = entry("applications/org.gnome.TextEditor.desktop");
    c.settings().profile(false);
    // Unlike an import, adding a profile sends no reset to the engine.
    EXPECT_EQ(journal.take(), (Strings{"open dialog application /usr/share/applications",
                                       "save settings", "flush", "send settings", "frontmost"}));
    // Named as the desktop entry names the application, not by its file.
    EXPECT_EQ(c.settings().config().profiles.at("org.gnome.TextEditor"), (Profile{"Editor", {}}));
    EXPECT_EQ(c.window().editing(), "org.gnome.TextEditor");
}

// An application without a desktop entry gets a profile by its id: one seen in front, which
// the dialog offers, or one typed there. The profile is named by the id, and the id is what
// the engine resolves the application in front by.
TEST_F(TransferTest, AnyApplicationGetsAProfileByItsId) {
    // The first case picks the application in front from the offered ids; the second types an id
    // that differs from the one in front.
    const struct {
        const char* front;
        const char* chosen;
    } cases[] = {{"wev", "wev"}, {"org.example.Editor", "org.example.typed"}};
    for (const auto& c : cases) {
        Controller& controller = running(mappings());
        workspace.front = c.front;
        // The front application has to be known to the controller before the dialog opens, since
        // that is when the ids to offer are handed over.
        controller.frontmost().sync();
        dialogs.applicationAnswer = c.chosen;
        controller.settings().profile(false);
        EXPECT_NE(std::find(dialogs.offered.begin(), dialogs.offered.end(), c.front),
                  dialogs.offered.end())
            << c.front;
        ASSERT_TRUE(controller.settings().config().profiles.contains(c.chosen)) << c.chosen;
        EXPECT_EQ(controller.settings().config().profiles.at(c.chosen), (Profile{c.chosen, {}}));
        EXPECT_EQ(controller.window().editing(), c.chosen);
        const auto messages = sent();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "send settings"), messages.end());

        // A rule of the new profile applies while the application is in front.
        Config next = controller.settings().config();
        // The key joins side and trigger: "3/Single click" is looked up below as side 3 with
        // Trigger::click.
        next.profiles.at(c.chosen).rules["3/Single click"] = Action::disabled();
        controller.settings().setConfig(next);
        workspace.front = c.chosen;
        controller.frontmost().sync();
        EXPECT_EQ(controller.frontmost().active(), c.chosen);
        EXPECT_EQ(controller.settings().config().rules(c.chosen, 3).at(Trigger::click),
                  Action::disabled());
        journal.take();
    }
}

TEST_F(TransferTest, DuplicatingCopiesTheProfileBeingEdited) {
    // The last id has no profile, so there is nothing to copy and the new profile is expected to
    // be empty.
    for (const std::string editing : {"*", "org.kde.dolphin", "org.absent"}) {
        Controller& c = make(mappings());
        c.window().setEditing(QString::fromStdString(editing));
        dialogs.applicationAnswer = entry("Editor.desktop");
        c.settings().profile(true);
        const auto source = mappings().profiles;
        const auto expected =
            source.contains(editing) ? source.at(editing).rules : std::map<std::string, Action>{};
        EXPECT_EQ(c.settings().config().profiles.at("Editor").rules, expected) << editing;
        // Only the rules are copied: duplicating the profile named "Dolphin" still gives one named
        // "Editor", from the desktop entry.
        EXPECT_EQ(c.settings().config().profiles.at("Editor").name, "Editor");
        EXPECT_EQ(c.window().editing(), "Editor");
    }
}

TEST_F(TransferTest, AnApplicationWithAProfileIsOnlySelected) {
    Controller& c = make(mappings());
    dialogs.applicationAnswer = entry("share/applications/org.kde.dolphin.desktop");
    // Asks for a duplicate while "*" has rules to copy, so an unchanged configuration proves that
    // the existing profile was not overwritten.
    c.settings().profile(true);
    EXPECT_EQ(c.window().editing(), "org.kde.dolphin");
    EXPECT_EQ(c.window().message(), "This application already has a profile.");
    EXPECT_EQ(c.settings().config(), mappings());
    EXPECT_EQ(journal.only("save"), Strings{});
}

TEST_F(TransferTest, TheProfileLimitIsTwoHundredFiftySix) {
    Config config = mappings();
    // The mappings bring two profiles, so the loop adds app2 to app254 and stops at 255. That
    // leaves room for exactly one more.
    while (config.profiles.size() < 255)
        config.profiles["app" + std::to_string(config.profiles.size())] = Profile{"App", {}};
    Controller& c = make(config);
    dialogs.applicationAnswer = entry("First.desktop");
    c.settings().profile(false);
    EXPECT_EQ(c.settings().config().profiles.size(), 256u);
    EXPECT_EQ(c.window().message(), "");
    EXPECT_TRUE(c.settings().config().valid());

    dialogs.applicationAnswer = entry("Second.desktop");
    c.settings().profile(false);
    EXPECT_EQ(c.window().message(), "Profile limit reached.");
    EXPECT_EQ(c.settings().config().profiles.size(), 256u);
    EXPECT_FALSE(c.settings().config().profiles.contains("Second"));
    // The refused application does not become the one being edited; the selection stays on the
    // last profile that was added.
    EXPECT_EQ(c.window().editing(), "First");
}

TEST_F(TransferTest, WhatIsNoApplicationEntryIsIgnoredSilently) {
    Controller& c = make(mappings());
    // Four reasons to ignore a choice: a wrong file extension despite valid content, an entry of
    // type Link, a missing [Desktop Entry] group, and a file that does not exist.
    for (const auto& path :
         {entry("notes.txt"), entry("Link.desktop", "[Desktop Entry]\nType=Link\nURL=https://x\n"),
          entry("Plain.desktop", "Name=Plain\n"), file("Absent.desktop")}) {
        dialogs.applicationAnswer = path;
        c.settings().profile(false);
    }
    EXPECT_EQ(c.settings().config(), mappings());
    EXPECT_EQ(c.window().message(), "");
}

TEST_F(TransferTest, DesktopEntryIdsFollowTheirApplicationsFolder) {
    struct Case {
        std::string relative;
        DesktopApplication expected;
    };
    // Below an applications folder, subfolders join the id with a dash, so
    // kde/org.kde.kate.desktop gives "kde-org.kde.kate", while the second value keeps the bare
    // file name. Outside such a folder the file name alone is the id.
    const std::vector<Case> cases{
        {"applications/org.gnome.TextEditor.desktop",
         {"org.gnome.TextEditor", "org.gnome.TextEditor", "Editor"}},
        {"applications/kde/org.kde.kate.desktop", {"kde-org.kde.kate", "org.kde.kate", "Editor"}},
        {"Desktop/Editor.desktop", {"Editor", "Editor", "Editor"}}};
    for (const auto& [relative, expected] : cases)
        EXPECT_EQ(desktopApplication(entry(relative)), expected) << relative;
    // Nothing is left of this file name once the extension is removed, so there is no id and no
    // application.
    EXPECT_EQ(desktopApplication(entry("applications/.desktop")), std::nullopt);
}

// The name in the user's language, the icon, and whether the entry wants to be listed.
TEST_F(TransferTest, DesktopEntriesGiveTheirNameInTheUsersLanguageAndTheirIcon) {
    // The action group at the end has a Name of its own, which must not replace the one from the
    // main group.
    const std::string path =
        entry("applications/org.gnome.Nautilus.desktop",
              "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
              "Name[de_AT]=Dateien (AT)\nIcon=org.gnome.Nautilus\n[Desktop Action new]\n"
              "Name=New Window\n");
    // de_DE has no name of its own and falls back to de. For de_AT.UTF-8@euro the encoding and
    // modifier do not prevent the match with de_AT, which wins over de. Without a match the plain
    // Name is used.
    const struct {
        const char* locale;
        const char* title;
    } cases[] = {{"de_DE.UTF-8", "Dateien"},
                 {"de_AT.UTF-8@euro", "Dateien (AT)"},
                 {"fr_FR.UTF-8", "Files"},
                 {"C", "Files"}};
    for (const auto& c : cases) {
        const auto application = desktopApplication(path, c.locale);
        ASSERT_TRUE(application) << c.locale;
        EXPECT_EQ(application->title, c.title) << c.locale;
        EXPECT_EQ(application->icon, "org.gnome.Nautilus");
        EXPECT_FALSE(application->hidden);
    }

    // Listed by name, one per id, the user's own entry first, hidden ones left out.
    const std::string user = (folder / "user").string();
    const std::string system = (folder / "system").string();
    entry("user/applications/b.desktop", "[Desktop Entry]\nType=Application\nName=Beta\n");
    // The hidden entry must still claim its id: if it were skipped too early, the visible system
    // entry with the same id would be listed.
    entry("user/applications/gone.desktop",
          "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    entry("system/applications/b.desktop", "[Desktop Entry]\nType=Application\nName=Old Beta\n");
    entry("system/applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\n");
    entry("system/applications/a.desktop", "[Desktop Entry]\nType=Application\nName=Alpha\n");
    entry("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\n");
    std::vector<std::string> names;
    // The user folder comes first, so "Beta" wins over "Old Beta" for the id b. Alpha is found in
    // the second folder and still leads the list, which shows that the result is sorted across
    // folders.
    for (const auto& installed : installedApplications({user, system}, "C"))
        names.push_back(installed.application.shownName());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));
}

}  // namespace
}  // namespace vostrel::testing
