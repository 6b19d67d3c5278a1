#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "app/controller/controller.hpp"
#include "app/ui/app_bridge.hpp"

namespace vostrel {

// Base of the editors' QML helpers: the views give them `App`, the way in every view takes,
// and the helper reads the program's parts behind it (in tests the App of parts over fakes).
class ControllerClient : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vostrel::AppBridge* app READ app WRITE setApp NOTIFY appChanged)

public:
    using QObject::QObject;

    [[nodiscard]] AppBridge* app() const { return app_; }
    void setApp(AppBridge* value);
    // The parts behind `app`, or null without one.
    [[nodiscard]] Controller* controller() const { return app_ ? &app_->controller() : nullptr; }

signals:
    void appChanged();
    // Whatever the helper shows may have changed.
    void changed();

protected:
    // Called with the new parts (possibly null) after the old ones' connections are gone.
    virtual void attach(Controller* controller) { (void)controller; }

private:
    QPointer<AppBridge> app_;
};

}  // namespace vostrel
