// The application chooser lists installed applications by their names and icons, not by the
// file names of their desktop entries.

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

#include "app/ui/editors/file_choosers.hpp"

namespace vostrel::testing {
namespace {

// Drives the application chooser through its modal dialog, against desktop entries written into
// temporary folders. Each test points the XDG variables at those folders, queues a zero-delay
// timer and then calls chooseApplication, which blocks while the dialog is open. The timer's
// lambda runs inside that call: it finds the list and the filter by object name, notes the rows,
// types a text and activates the current row. The call then returns, and its result is compared
// with the expected entry or id. The timer must be queued before the call, since nothing after the
// call runs until the dialog closes.
void write(const QString& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // chooser reads it.
    std::ofstream(path.toStdString()) << text;
}

TEST(ApplicationChooser, ListsApplicationsByNameAndIconAndGivesTheChosenEntry) {
    QTemporaryDir home;
    QTemporaryDir data;
    ASSERT_TRUE(home.isValid() && data.isValid());
    ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("applications"))));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(data.filePath(QStringLiteral("files.png"))));
    // Icon holds an absolute path, so finding the picture does not depend on an installed icon
    // theme.
    write(data.filePath(QStringLiteral("applications/org.gnome.Nautilus.desktop")),
          "[Desktop Entry]\nType=Application\nName=Files\nIcon=" +
              data.filePath(QStringLiteral("files.png")).toStdString() + "\n");
    write(data.filePath(QStringLiteral("applications/org.gnome.TextEditor.desktop")),
          "[Desktop Entry]\nType=Application\nName=Text Editor\n");
    write(data.filePath(QStringLiteral("applications/hidden.desktop")),
          "[Desktop Entry]\nType=Application\nName=Hidden\nNoDisplay=true\n");
    // The empty home folder keeps the user's own entries out, and the data folder takes the place
    // of the system's, so just the files written above can be listed.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("LC_ALL", "C");

    QStringList listed;
    bool iconShown = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("applicationList"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        // Row 0 is "Files", the one entry written with an Icon key; "Text Editor" has none.
        iconShown = !list->item(0)->icon().isNull();
        // Typing narrows the list and keeps a choice; Return takes it.
        dialog->findChild<QLineEdit*>(QStringLiteral("applicationFilter"))
            ->setText(QStringLiteral("text"));
        // Emitting the signal stands in for the key press. After "text" is typed the current row
        // must be "Text Editor", no longer the first row "Files".
        list->itemActivated(list->currentItem());
    });
    const auto chosen = chooseApplication(QStringLiteral("/usr/share/applications"));
    // The variables belong to the whole process, so they are cleared before the assertion below
    // can leave the test.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("LC_ALL");
    // The entry with NoDisplay=true must be missing here.
    EXPECT_EQ(listed, QStringList({QStringLiteral("Files"), QStringLiteral("Text Editor")}));
    EXPECT_TRUE(iconShown);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, data.filePath(QStringLiteral("applications/org.gnome.TextEditor.desktop")));
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// Given the applications seen in front, those without a desktop entry are listed by id, and
// an id typed into the filter is offered last; each is given as the id.
TEST(ApplicationChooser, OffersRunningApplicationsWithoutAnEntryAndATypedId) {
    QTemporaryDir home;
    QTemporaryDir data;
    ASSERT_TRUE(home.isValid() && data.isValid());
    ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("applications"))));
    write(data.filePath(QStringLiteral("applications/org.gnome.TextEditor.desktop")),
          "[Desktop Entry]\nType=Application\nName=Text Editor\n");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("LC_ALL", "C");
    const QStringList running{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("wev")};
    // Typing nothing takes the first row. "wev" must give the bare id and not the row's label,
    // "org.example.Tool" matches neither row and is given as typed, and "text" must prefer the
    // matching entry to the typed id.
    const struct {
        const char* typed;
        const char* chosen;  // the id given, or the entry's file under `data`
        bool entry;
    } cases[] = {{"", "applications/org.gnome.TextEditor.desktop", true},
                 {"wev", "wev", false},
                 {"org.example.Tool", "org.example.Tool", false},
                 {"text", "applications/org.gnome.TextEditor.desktop", true}};
    for (const auto& c : cases) {
        QStringList listed;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("applicationList"));
            ASSERT_NE(list, nullptr);
            // The rows are read before anything is typed, so every case expects the same two.
            for (int i = 0; i < list->count(); ++i)
                if (!list->item(i)->isHidden()) listed << list->item(i)->text();
            dialog->findChild<QLineEdit*>(QStringLiteral("applicationFilter"))
                ->setText(QString::fromUtf8(c.typed));
            list->itemActivated(list->currentItem());
        });
        const auto chosen = chooseApplication(QStringLiteral("/usr/share/applications"), running);
        // The one with a desktop entry is listed by its name only, the other by its id.
        EXPECT_EQ(listed, QStringList({QStringLiteral("Text Editor"),
                                       QStringLiteral("wev (no desktop entry)")}));
        ASSERT_TRUE(chosen) << c.typed;
        EXPECT_EQ(*chosen, c.entry ? data.filePath(QString::fromUtf8(c.chosen))
                                   : QString::fromUtf8(c.chosen))
            << c.typed;
    }
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("LC_ALL");
}

}  // namespace
}  // namespace vostrel::testing
