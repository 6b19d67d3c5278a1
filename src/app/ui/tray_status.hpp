#pragma once

#include <QString>

#include "app/controller/supervision.hpp"
#include "model/config.hpp"

namespace vostrel {

// The tray panel's status line: the first of setup, engine access, detection, pause and the
// profile in effect that applies.
[[nodiscard]] QString trayStatus(const Config& config, EngineSupervisor::AccessState access,
                                 bool detecting, const QString& active);

}  // namespace vostrel
