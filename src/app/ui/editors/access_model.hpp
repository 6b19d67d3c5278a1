#pragma once

#include <QString>
#include <QStringList>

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
    // The exact commands that fix what the hint names, one a line, shown whole.
    Q_PROPERTY(QStringList commands READ commands NOTIFY changed)
    // How the engine gets its access on this session.
    Q_PROPERTY(QString about READ about NOTIFY changed)
    // Why application profiles do not apply, with what to do about it; empty while they do.
    Q_PROPERTY(QString profiles READ profiles NOTIFY changed)

public:
    using ControllerClient::ControllerClient;

    [[nodiscard]] QString status() const;
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool denied() const;
    [[nodiscard]] QString hint() const;
    [[nodiscard]] QStringList commands() const;
    [[nodiscard]] QString about() const;
    [[nodiscard]] QString profiles() const;

    Q_INVOKABLE void permission();
    Q_INVOKABLE void checkAgain();
    // Shows the engine program selected in the file manager.
    Q_INVOKABLE void reveal();

protected:
    void attach(Controller* controller) override;
};

}  // namespace vostrel
