#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace vostrel {

// The program's one style of choosing files: the widget dialogs, for the picker's open
// buttons as for import, export and new profiles. Each is modal and gives nothing when
// cancelled.

// An installed application by its name and icon; "Other…" picks any desktop entry from
// `folder`. Gives the entry's path.
[[nodiscard]] std::optional<QString> chooseApplication(const QString& folder);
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
