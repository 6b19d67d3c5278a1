#pragma once

#include <QList>
#include <QString>

#include "app/ui/editors/controller_client.hpp"

namespace vostrel {

// The first-run walkthrough's texts, enabling rules and commands over the controller.
class WalkthroughModel : public ControllerClient {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString diagnostic READ diagnostic NOTIFY changed)
    // The found buttons' labels, or "Waiting…".
    Q_PROPERTY(QString rear READ rear NOTIFY changed)
    Q_PROPERTY(QString front READ front NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    // The thumb button the step asks for now: 0 the rear one, 1 the front one, -1 none.
    Q_PROPERTY(int asking READ asking NOTIFY changed)
    Q_PROPERTY(QList<int> sides READ sides NOTIFY changed)

public:
    using ControllerClient::ControllerClient;

    [[nodiscard]] int step() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool ready() const;
    [[nodiscard]] QString diagnostic() const;
    [[nodiscard]] QString rear() const { return foundLabel(0); }
    [[nodiscard]] QString front() const { return foundLabel(1); }
    // Exactly two buttons found: step 2 may continue.
    [[nodiscard]] bool found() const;
    [[nodiscard]] int asking() const;
    [[nodiscard]] QList<int> sides() const;

    // The title of a step, 0 to 3.
    [[nodiscard]] static QString titleOf(int step);

    Q_INVOKABLE void getStarted();
    Q_INVOKABLE void back();
    Q_INVOKABLE void continuePermission();
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void useFourAndFive();
    Q_INVOKABLE void continueFinding();
    Q_INVOKABLE void useBackAndForward();
    Q_INVOKABLE void finishSetup();

protected:
    void attach(Controller* controller) override;

private:
    [[nodiscard]] QString foundLabel(int index) const;
};

}  // namespace vostrel
