#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "app/controller/controller.hpp"

namespace vostrel {

// Base of the editors' QML helpers: the views give them App.controller through a property (in
// tests the App of a controller built over fakes).
class ControllerClient : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(
        QObject* controller READ controllerObject WRITE setController NOTIFY controllerChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QObject* controllerObject() const { return controller_; }
    [[nodiscard]] Controller* controller() const { return controller_; }
    void setController(QObject* value);

signals:
    void controllerChanged();
    // Whatever the helper shows may have changed.
    void changed();

protected:
    // Called with the new controller (possibly null) after the old one's connections are gone.
    virtual void attach(Controller* controller) { (void)controller; }

private:
    QPointer<Controller> controller_;
    QMetaObject::Connection destroyed_;
};

}  // namespace vostrel
