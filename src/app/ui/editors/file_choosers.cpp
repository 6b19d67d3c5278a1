/*
 * Builds and runs the modal dialogs that choose an application, a file or a folder. The
 * application chooser fills one list from the installed desktop entries and, when ids are given,
 * from those ids and whatever is typed into the filter. Each row carries its result as item data,
 * so accepting a row only copies that string out. The file dialogs share one helper that turns a
 * cancel into an empty optional, and the QML wrappers turn that into an empty URL.
 */
#include "app/ui/editors/file_choosers.hpp"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controller/desktop_entry.hpp"

namespace vostrel {
namespace {

// Gives the free functions here the translation context "FileChooser", which they would not have
// without a class.
QString tr(const char* text) {
    return QCoreApplication::translate("FileChooser", text);
}

// An absolute path is loaded as an image file, any other name is looked up in the icon theme. The
// generic program icon stands in for a missing name or one the theme lacks.
QIcon iconOf(const DesktopApplication& application) {
    const QString icon = QString::fromStdString(application.icon);
    if (icon.isEmpty()) return QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (QDir::isAbsolutePath(icon)) return QIcon(icon);
    return QIcon::fromTheme(icon, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

// An accepted dialog with nothing selected counts as cancelled, so constFirst() is never called on
// an empty list.
std::optional<QString> runFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::cleanPath(dialog.selectedFiles().constFirst());
}

QUrl url(const std::optional<QString>& path) {
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}

}  // namespace

std::optional<QString> chooseApplication(const QString& folder,
                                         const std::optional<QStringList>& ids) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("applicationChooser"));
    dialog.setWindowTitle(tr("Choose an Application"));
    // Fixed in size, so that a tiling desktop (sway) floats it instead of tiling it.
    dialog.setFixedSize(380, 460);
    // The widgets are children of the dialog on the stack and go away with it on every return.
    auto* layout = new QVBoxLayout(&dialog);
    auto* filter = new QLineEdit(&dialog);
    filter->setObjectName(QStringLiteral("applicationFilter"));
    filter->setPlaceholderText(tr("Find an application"));
    filter->setClearButtonEnabled(true);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("applicationList"));
    list->setIconSize(QSize(24, 24));
    list->setUniformItemSizes(true);
    QStringList entries;
    for (const InstalledApplication& installed : installedApplications(dataFolders())) {
        auto* item =
            new QListWidgetItem(iconOf(installed.application),
                                QString::fromStdString(installed.application.shownName()), list);
        item->setData(Qt::UserRole, QString::fromStdString(installed.path));
        item->setToolTip(QString::fromStdString(installed.application.identifier));
        // The identifier, also shown as the tooltip, is kept so that an id with a desktop entry is
        // not listed a second time below.
        entries << item->toolTip();
    }
    const QIcon program = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    // Applications that have been in front without a desktop entry of their own, by their id.
    for (const QString& id : ids.value_or(QStringList{})) {
        // Ids starting with a slash are left out, as a row's data starting that way would read as
        // an entry's path.
        if (id.isEmpty() || id.startsWith(QLatin1Char('/')) || entries.contains(id)) continue;
        auto* item = new QListWidgetItem(program, tr("%1 (no desktop entry)").arg(id), list);
        item->setData(Qt::UserRole, id);
        item->setToolTip(id);
    }
    // An id typed into the filter, offered last while there is one.
    QListWidgetItem* typed = nullptr;
    // Made before the filter is connected, since the lambda there copies this pointer; it stays
    // null without `ids`.
    if (ids) {
        typed = new QListWidgetItem(program, QString(), list);
        typed->setHidden(true);
    }
    if (list->count() > 0) list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* other = buttons->addButton(tr("Other…"), QDialogButtonBox::ActionRole);
    layout->addWidget(filter);
    layout->addWidget(list);
    layout->addWidget(buttons);

    std::optional<QString> chosen;
    // Narrows the rows by name or identifier, ignoring case, and makes the first one left current.
    // When none is left the current item becomes null, and accepting does nothing.
    QObject::connect(filter, &QLineEdit::textChanged, list, [list, typed](const QString& text) {
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            // Its label is the prompt around the last typed id, so matching it against the filter
            // would be meaningless.
            if (item == typed) continue;
            const bool shown = item->text().contains(text, Qt::CaseInsensitive) ||
                               item->toolTip().contains(text, Qt::CaseInsensitive);
            item->setHidden(!shown);
            if (shown && !first) first = item;
        }
        if (typed) {
            // An application id is one word and never a path.
            const QString id = text.trimmed();
            // "org.example.Tool" is offered; "my tool" and "/usr/bin/tool" are not, nor is an
            // empty filter.
            const bool offered =
                !id.isEmpty() && !id.startsWith(QLatin1Char('/')) && !id.contains(QLatin1Char(' '));
            typed->setHidden(!offered);
            typed->setText(tr("Use the application id “%1”").arg(id));
            typed->setData(Qt::UserRole, id);
            // A listed match goes before the typed id, which becomes current only when nothing
            // else matches.
            if (offered && !first) first = typed;
        }
        list->setCurrentItem(first);
    });
    const auto accept = [&] {
        // The current row can be hidden, for instance when the typed row is the only one and the
        // filter is still empty; the dialog then stays open.
        if (QListWidgetItem* item = list->currentItem(); item && !item->isHidden()) {
            chosen = item->data(Qt::UserRole).toString();
            dialog.accept();
        }
    };
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, accept);
    // Cancelling the file dialog leaves this one open, and picking an entry there closes both.
    QObject::connect(other, &QPushButton::clicked, &dialog, [&] {
        QFileDialog files(&dialog, tr("Open Application"), folder, tr("Applications (*.desktop)"));
        files.setFileMode(QFileDialog::ExistingFile);
        if (auto path = runFileDialog(files)) {
            chosen = path;
            dialog.accept();
        }
    });
    filter->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return chosen;
}

std::optional<QString> chooseFile() {
    QFileDialog dialog(nullptr, tr("Open File"), QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

std::optional<QString> chooseFolder() {
    QFileDialog dialog(nullptr, tr("Open Folder"), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog);
}

// Passes no ids, so the result is an entry's path and can become a file URL.
QUrl FileChooser::application() {
    return url(chooseApplication(QStringLiteral("/usr/share/applications")));
}

QUrl FileChooser::file() {
    return url(chooseFile());
}

QUrl FileChooser::folder() {
    return url(chooseFolder());
}

}  // namespace vostrel
