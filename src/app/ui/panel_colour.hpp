#pragma once

#include <QColor>
#include <QRect>

#include <optional>

namespace vostrel {

// The colour the tray icon is drawn in so it shows on the panel it sits in: the panel's own
// foreground when its tray says it (_NET_SYSTEM_TRAY_COLORS), else black or white, whichever
// stands out from the panel's pixels around the item. Nothing when neither can be read (no X
// display, the item not yet placed).
[[nodiscard]] std::optional<QColor> panelForeground(const QRect& item);

// Black on a light background, white on a dark one.
[[nodiscard]] QColor inkFor(const QColor& background);

}  // namespace vostrel
