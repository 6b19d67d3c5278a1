#pragma once

#include <QString>
#include <QVariant>

#include "app/ui/editors/controller_client.hpp"
#include "app/ui/editors/mapping_row.hpp"

namespace vostrel {

// One mapping row's state for its button and trigger in the profile being edited, and the save
// that sets or removes the rule there.
class MappingModel : public ControllerClient {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int button READ button WRITE setButton NOTIFY changed)
    // The trigger's raw value, "Single click" to "Drag right".
    Q_PROPERTY(QString trigger READ triggerText WRITE setTrigger NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    // The edited application profile has no rule of its own: show the global marker.
    Q_PROPERTY(bool inherit READ inherit NOTIFY changed)
    // An application profile is edited: the picker offers "Use global mapping".
    Q_PROPERTY(bool application READ application NOTIFY changed)
    // The action the row shows, undefined when there is none.
    Q_PROPERTY(QVariant shown READ shown NOTIFY changed)

public:
    using ControllerClient::ControllerClient;

    [[nodiscard]] int button() const { return button_; }
    void setButton(int value);
    [[nodiscard]] Trigger trigger() const { return trigger_; }
    // Anything but a raw value leaves the trigger as it is.
    void setTrigger(const QString& value);
    [[nodiscard]] QString triggerText() const;
    [[nodiscard]] QString title() const { return QString::fromStdString(state().title); }
    [[nodiscard]] QString tooltip() const { return QString::fromStdString(state().tooltip); }
    [[nodiscard]] QString accessibleLabel() const {
        return QString::fromStdString(state().accessibleLabel);
    }
    [[nodiscard]] bool inherit() const { return state().inherit; }
    [[nodiscard]] bool application() const;
    [[nodiscard]] QVariant shown() const { return toVariantShown(); }

    // The picker's choice; undefined removes the rule. One assignment of the configuration.
    Q_INVOKABLE void save(const QVariant& action);

    [[nodiscard]] MappingState state() const;

protected:
    void attach(Controller* controller) override;

private:
    [[nodiscard]] QVariant toVariantShown() const;

    int button_ = 3;
    Trigger trigger_ = Trigger::click;
};

}  // namespace vostrel
