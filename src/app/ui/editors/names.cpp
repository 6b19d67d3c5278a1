/*
 * Hands QML the model's button label as a QString.
 */
#include "app/ui/editors/names.hpp"

#include "model/names.hpp"

namespace vostrel {

QString Names::label(int button) {
    // The namespace is spelled out because a bare label would find this method itself.
    return QString::fromStdString(vostrel::label(button));
}

}  // namespace vostrel
