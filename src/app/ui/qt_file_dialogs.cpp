/*
 * Runs modal Qt file dialogs and gives the choice as a UTF-8 path, or nullopt when there is none.
 * The JSON calls configure a QFileDialog and share run(), while applications go through
 * chooseApplication(). exec() runs a nested event loop, so other events are still handled while a
 * call waits.
 */
#include "app/ui/qt_file_dialogs.hpp"

#include <QDir>
#include <QFileDialog>

#include "app/ui/editors/file_choosers.hpp"

namespace vostrel {
namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    // Drops redundant parts: "/a/./b//c.json" becomes "/a/b/c.json".
    return QDir::cleanPath(path).toStdString();
}

std::optional<std::string> run(QFileDialog& dialog) {
    // exec() has to run first: the selected files count as a choice once the dialog was accepted.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

// A dialog choosing one existing file.
std::optional<std::string> open(const QString& folder, const QString& filter) {
    QFileDialog dialog(nullptr, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}

}  // namespace

std::optional<std::string> QtFileDialogs::saveJson(const std::string& name) {
    QFileDialog dialog(nullptr, QString(), QDir::home().filePath(QString::fromStdString(name)),
                       jsonFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the typed name has no suffix: "backup" becomes "backup.json", "backup.txt" stays.
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QString::fromStdString(name));
    return run(dialog);
}

std::optional<std::string> QtFileDialogs::openJson() {
    return open(QDir::homePath(), jsonFilter);
}

std::optional<std::string> QtFileDialogs::openApplication(const std::string& folder,
                                                          const std::vector<std::string>& running) {
    QStringList ids;
    for (const std::string& id : running) ids << QString::fromStdString(id);
    const auto path = chooseApplication(QString::fromStdString(folder), ids);
    if (!path) return std::nullopt;
    return path->toStdString();
}

}  // namespace vostrel
