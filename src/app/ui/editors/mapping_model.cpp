/*
 * Gives QML one mapping row, worked out from the controller's configuration, the edited profile,
 * the button and the trigger. Nothing derived is stored: each getter calls state() anew, so the
 * single changed signal is enough to refresh them. Saving hands the controller a whole new
 * configuration.
 */
#include "app/ui/editors/mapping_model.hpp"

#include "app/ui/editors/action_value.hpp"

namespace vostrel {

void MappingModel::setButton(int value) {
    if (value == button_) return;
    button_ = value;
    emit changed();
}

void MappingModel::setTrigger(const QString& value) {
    const std::optional<Trigger> next = triggerFrom(value.toStdString());
    if (!next || *next == trigger_) return;
    trigger_ = *next;
    emit changed();
}

QString MappingModel::triggerText() const {
    return QString::fromUtf8(rawValue(trigger_));
}

bool MappingModel::application() const {
    return controller() && controller()->editing() != QLatin1String(globalProfileKey.data());
}

MappingState MappingModel::state() const {
    // Without a controller the row is still computed, from a default configuration and the global
    // profile.
    if (!controller()) return mappingState(Config{}, globalProfileKey, button_, trigger_);
    return mappingState(controller()->config(), controller()->editing().toStdString(), button_,
                        trigger_);
}

QVariant MappingModel::toVariantShown() const {
    return toVariant(state().shown);
}

void MappingModel::save(const QVariant& action) {
    if (!controller()) return;
    // No signal is emitted here; the row refreshes through the configChanged connection made in
    // attach.
    controller()->setConfig(savedMapping(controller()->config(),
                                         controller()->editing().toStdString(), button_, trigger_,
                                         actionFrom(action)));
}

void MappingModel::attach(Controller* controller) {
    if (!controller) return;
    connect(controller, &Controller::configChanged, this, &MappingModel::changed);
    connect(controller, &Controller::editingChanged, this, &MappingModel::changed);
}

}  // namespace vostrel
