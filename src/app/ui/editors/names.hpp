#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace vostrel {

// The display names the editors' QML shows.
class Names : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "Primary click", "Button 4" and so on.
    Q_INVOKABLE [[nodiscard]] static QString label(int button);
};

}  // namespace vostrel
