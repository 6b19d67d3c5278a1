#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vostrel {

// The program's one style of choosing files: the widget dialogs, for the picker's open
// buttons as for import, export and new profiles. Each is modal and gives nothing when
// cancelled.

// An installed application by its name and icon; "Other…" picks any desktop entry from
// `folder`. Gives the entry's path. Given `ids` (the applications seen in front), also those of
// them without a desktop entry and an id typed into the filter, each given as the id.
[[nodiscard]] std::optional<QString> chooseApplication(
    const QString& folder, const std::optional<QStringList>& ids = std::nullopt);
[[nodiscard]] std::optional<QString> chooseFile();
[[nodiscard]] std::optional<QString> chooseFolder();

// The same for the editors' QML: each gives the chosen file URL, or an empty URL.
class FileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] static QUrl application();
    Q_INVOKABLE [[nodiscard]] static QUrl file();
    Q_INVOKABLE [[nodiscard]] static QUrl folder();
};

}  // namespace vostrel
