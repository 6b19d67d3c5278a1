#include "app/ui/editors/names.hpp"

#include "model/names.hpp"
#include "model/trigger.hpp"

namespace vostrel {

QString Names::label(int button) {
    return QString::fromStdString(vostrel::label(button));
}

QString Names::trigger(int index) {
    if (index < 0 || index >= static_cast<int>(allTriggers.size())) return {};
    const std::string_view text = rawValue(allTriggers[static_cast<std::size_t>(index)]);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vostrel
