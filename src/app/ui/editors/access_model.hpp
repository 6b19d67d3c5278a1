#pragma once

#include <QString>

#include "app/ui/editors/controller_client.hpp"

namespace vostrel {

// The access block: the engine's status line, the hint and the commands that fix it.
class AccessModel : public ControllerClient {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // "Open Settings…" and "Show in Finder" are offered only while denied.
    Q_PROPERTY(bool denied READ denied NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    // Why application profiles do not apply, with what to do about it; empty while they do.
    Q_PROPERTY(QString profiles READ profiles NOTIFY changed)

public:
    using ControllerClient::ControllerClient;

    [[nodiscard]] QString status() const;
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool denied() const;
    [[nodiscard]] QString hint() const;
    [[nodiscard]] QString profiles() const;

    Q_INVOKABLE void permission();
    Q_INVOKABLE void checkAgain();
    // Shows the engine program selected in the file manager.
    Q_INVOKABLE void reveal();

protected:
    void attach(Controller* controller) override;
};

}  // namespace vostrel
