/*
 * Paints the fixed parts of the mouse in two layers, chosen by the part property, so that the keys
 * can lie between them. Both layers take their outlines from MouseGeometry and use its coordinates
 * unscaled, which is why the implicit size equals that box. The dark setting changes only the body
 * shading of the lower layer.
 */
#include "app/ui/editors/mouse_shell.hpp"

#include <QPainter>

#include <array>

#include "app/ui/editors/mouse_geometry.hpp"

namespace vostrel {

MouseShell::MouseShell(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(228, 350);
}

void MouseShell::setPart(Part value) {
    if (value == part_) return;
    part_ = value;
    emit partChanged();
    update();
}

void MouseShell::setDark(bool value) {
    if (value == dark_) return;
    dark_ = value;
    emit darkChanged();
    update();
}

void MouseShell::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const QPainterPath shell = MouseGeometry::shellPath();
    if (part_ == Part::Under) {
        // The base, 5 below the body, then the body's shading from left to right and its
        // highlight.
        painter->fillPath(shell.translated(0, 5), QColor::fromRgbF(0, 0, 0, 0.7f));
        // Five shades at steps of 0.25 put the stops at x = 0, 57, 114, 171 and 228. Another entry
        // would need a smaller step, as stops must stay within 0 to 1.
        constexpr std::array<float, 5> darkShades{0.14f, 0.31f, 0.26f, 0.18f, 0.09f};
        constexpr std::array<float, 5> lightShades{0.68f, 0.94f, 0.99f, 0.92f, 0.69f};
        const auto& shades = dark_ ? darkShades : lightShades;
        QLinearGradient shading(0, 0, 228, 0);
        for (std::size_t i = 0; i < shades.size(); ++i)
            shading.setColorAt(0.25 * static_cast<double>(i),
                               QColor::fromRgbF(shades[i], shades[i], shades[i]));
        painter->fillPath(shell, shading);
        const QPointF centre(228 * 0.42, 350 * 0.37);
        // The focal radius of 45 holds the faint white constant around the centre; from there it
        // blends to faint black at 210.
        QRadialGradient highlight(centre, 210, centre, 45);
        highlight.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.12f));
        highlight.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.12f));
        painter->fillPath(shell, highlight);
        return;
    }
    painter->strokePath(shell, QPen(QColor::fromRgbF(1, 1, 1, 0.35f), 1));
    // The well goes first because the wheel is painted inside it.
    painter->fillPath(MouseGeometry::wheelWell(), QColor::fromRgbF(0, 0, 0, 0.85f));
    // The gradient spans exactly the wheel's width, 114 ± 9.5, with the dark stop on its centre
    // line.
    QLinearGradient wheel(104.5, 0, 123.5, 0);
    wheel.setColorAt(0, QColor(0x8e, 0x8e, 0x93));
    wheel.setColorAt(0.5, Qt::black);
    wheel.setColorAt(1, QColor(0x8e, 0x8e, 0x93));
    painter->fillPath(MouseGeometry::wheel(), wheel);
    for (const int side : {0, 1})
        painter->fillPath(MouseGeometry::sideSocket(side), QColor::fromRgbF(0.2f, 0.2f, 0.2f));
}

}  // namespace vostrel
