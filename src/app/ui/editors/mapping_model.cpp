/*
 * Answers what a mapping row shows by working out its state afresh at each read, so only the
 * button and trigger are kept here. Changes to either, to the configuration or to the edited
 * profile all arrive as the one `changed` signal, on which bindings read again.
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
    // Text that names no trigger is dropped without a signal.
    const std::optional<Trigger> next = triggerFrom(value.toStdString());
    if (!next || *next == trigger_) return;
    trigger_ = *next;
    emit changed();
}

QString MappingModel::triggerText() const {
    return QString::fromUtf8(rawValue(trigger_));
}

bool MappingModel::application() const {
    return controller() &&
           controller()->window().editing() != QLatin1String(globalProfileKey.data());
}

MappingState MappingModel::state() const {
    // Without a controller the row is worked out from a default configuration in the global
    // profile.
    if (!controller()) return mappingState(Config{}, globalProfileKey, button_, trigger_);
    return mappingState(controller()->settings().config(),
                        controller()->window().editing().toStdString(), button_, trigger_);
}

QVariant MappingModel::toVariantShown() const {
    return toVariant(state().shown);
}

// A variant that holds no Action becomes an empty optional, which removes the rule.
void MappingModel::save(const QVariant& action) {
    if (!controller()) return;
    controller()->settings().setConfig(savedMapping(controller()->settings().config(),
                                                    controller()->window().editing().toStdString(),
                                                    button_, trigger_, actionFrom(action)));
}

void MappingModel::attach(Controller* controller) {
    if (!controller) return;
    connect(&controller->settings(), &Settings::configChanged, this, &MappingModel::changed);
    connect(&controller->window(), &WindowState::editingChanged, this, &MappingModel::changed);
}

}  // namespace vostrel
