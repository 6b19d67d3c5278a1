#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

namespace vostrel {

// The tray item's mouse: body, wheel and two thumb buttons on a 19 x 19 grid, in one colour,
// so it can be painted to match a light or a dark panel.
void paintTrayMouse(QPainter& painter, const QColor& color);
// The tray icon in `color`, at 19 x 19 and at twice that for dense screens; struck through
// while remapping is paused; outlined in `halo` when that is valid (for a panel of unknown
// colour).
[[nodiscard]] QIcon trayIcon(const QColor& color, bool paused = false, const QColor& halo = {});
// The tray mouse, struck through and faint while paused.
void paintTrayMouse(QPainter& painter, const QColor& color, bool paused);

// The application icon: a white mouse on a blue rounded square.
[[nodiscard]] QImage applicationIcon(int size);
// The application icon for windows, offered at the sizes of the installed icon theme files and
// drawn at each only when first asked: a start in the tray shows no window that needs it.
[[nodiscard]] QIcon applicationWindowIcon();

// The small line symbols of the sidebar and the panel, on a 16 x 16 grid scaled into `box`.
// Unknown names paint nothing.
void paintSymbol(QPainter& painter, const QString& name, const QColor& color, const QRectF& box);

}  // namespace vostrel
