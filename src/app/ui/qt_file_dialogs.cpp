#include "app/ui/qt_file_dialogs.hpp"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>

namespace vostrel {
namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return QDir::cleanPath(path).toStdString();
}

}  // namespace

std::optional<std::string> QtFileDialogs::saveJson(const std::string& name) {
    QFileDialog dialog(nullptr, QString(), QDir::home().filePath(QString::fromStdString(name)),
                       jsonFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QString::fromStdString(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::string> QtFileDialogs::openJson() {
    QFileDialog dialog(nullptr, QString(), QDir::homePath(), jsonFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::string> QtFileDialogs::openApplication(const std::string& folder) {
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(folder),
                       QStringLiteral("Applications (*.desktop)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

}  // namespace vostrel
