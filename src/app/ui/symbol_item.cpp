/*
 * Keeps a symbol's name and colour and paints it over the item's whole area. A setter that changes
 * a value emits its signal and asks for a repaint; setting an equal value does neither.
 */
#include "app/ui/symbol_item.hpp"

#include <QPainter>

#include "app/ui/icons.hpp"

namespace vostrel {

SymbolItem::SymbolItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(16, 16);
    setAntialiasing(true);
}

void SymbolItem::setName(const QString& value) {
    if (value == name_) return;
    name_ = value;
    emit nameChanged();
    update();
}

void SymbolItem::setColor(const QColor& value) {
    if (value == color_) return;
    color_ = value;
    emit colorChanged();
    update();
}

void SymbolItem::paint(QPainter* painter) {
    paintSymbol(*painter, name_, color_, QRectF(0, 0, width(), height()));
}

}  // namespace vostrel
