#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class QJSEngine;
class QQmlEngine;

namespace vostrel {

// The views' shared environment: the Controller every editor view binds to unless it is given
// one. In the program it is the `controller` of the `App` singleton of Vostrel.App.
class EditorContext : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Editors)
    QML_SINGLETON
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    using QObject::QObject;

    static EditorContext* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] QObject* controller() const { return controller_; }
    void setController(QObject* value);

signals:
    void controllerChanged();

private:
    QPointer<QObject> controller_;
};

}  // namespace vostrel
