#pragma once

#include <QList>

#include "app/ui/editors/controller_client.hpp"

namespace vostrel {

// What the drawn mouse reads from the controller: held buttons, the selection and the two side
// buttons (the upper key is the second entry of `sides`, the lower key the first).
class MouseState : public ControllerClient {
    Q_OBJECT
    QML_ELEMENT
    // Apart from the rest, so a press re-evaluates only what shows the held buttons.
    Q_PROPERTY(QList<int> pressed READ pressed NOTIFY pressedChanged)
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    Q_PROPERTY(int upper READ upper NOTIFY changed)
    Q_PROPERTY(int lower READ lower NOTIFY changed)

public:
    using ControllerClient::ControllerClient;

    [[nodiscard]] QList<int> pressed() const;
    [[nodiscard]] int selected() const;
    [[nodiscard]] int upper() const { return side(1); }
    [[nodiscard]] int lower() const { return side(0); }

    Q_INVOKABLE void select(int button);

signals:
    void pressedChanged();

protected:
    void attach(Controller* controller) override;

private:
    [[nodiscard]] int side(std::size_t index) const;
};

}  // namespace vostrel
