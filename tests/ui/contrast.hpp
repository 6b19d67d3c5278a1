#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vostrel::testing {

// The contrast of what a window draws: every enabled text against the background drawn around
// it, at least 4.5:1, and every symbol at least 3:1 (the WCAG 2 thresholds for text and for
// graphics). The background is the colour most of a text's own area shows in the picture, and
// for a symbol (which may be filled) the colour most of a thin ring around it shows.
class Contrast {
public:
    static constexpr double textRatio = 4.5;
    static constexpr double iconRatio = 3.0;

    static double luminance(QColor colour) {
        const auto channel = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    }
    static double ratio(QColor a, QColor b) {
        const double first = luminance(a);
        const double second = luminance(b);
        return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
    }

    // What falls short in `picture`, the window's content as it was drawn.
    static QStringList faults(QQuickWindow* window, const QImage& picture) {
        QStringList found;
        walk(window->contentItem(), 1.0, picture.rect(), picture, found);
        return found;
    }

private:
    static bool text(const QQuickItem* item) {
        return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
               item->inherits("QQuickTextEdit");
    }
    static bool symbol(const QQuickItem* item) {
        return item->inherits("vostrel::SymbolItem") ||
               QString::fromLatin1(item->metaObject()->className()).startsWith("Glyph_");
    }

    // The colour most pixels of `area` show, leaving out those of `inner`.
    static QColor background(const QImage& picture, QRect area, QRect inner = {}) {
        QHash<QRgb, int> counts;
        area = area.intersected(picture.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!inner.contains(x, y)) ++counts[picture.pixel(x, y)];
        QRgb most = 0;
        int best = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > best) {
                best = it.value();
                most = it.key();
            }
        return QColor::fromRgb(most);
    }

    static QColor over(QColor top, double opacity, QColor under) {
        const double alpha = top.alphaF() * opacity;
        return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                                float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                                float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
    }

    // `shown` is the part of the picture the clipping items above leave to this one: a text
    // scrolled out of its list is not drawn, whatever lies where it would be.
    static void walk(QQuickItem* item, double opacity, QRect shown, const QImage& picture,
                     QStringList& found) {
        if (!item->isVisible() || item->opacity() <= 0) return;
        // Disabled controls need not meet the thresholds.
        if (!item->isEnabled()) return;
        opacity *= item->opacity();
        const qreal scale = picture.devicePixelRatio();
        const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRect pixels =
            QRectF(place.topLeft() * scale, place.size() * scale).toAlignedRect();
        if (item->clip()) shown = shown.intersected(pixels);
        const bool isText = text(item) && !item->property("text").toString().trimmed().isEmpty();
        const bool isSymbol = symbol(item);
        if ((isText || isSymbol) && item->width() >= 1 && item->height() >= 1) {
            const QRect area = pixels.intersected(shown);
            if (!area.isEmpty()) {
                const int ring = int(2 * scale);
                const QColor under =
                    isText ? background(picture, area)
                           : background(picture, area.adjusted(-ring, -ring, ring, ring), area);
                const QColor drawn = over(item->property("color").value<QColor>(), opacity, under);
                const double measured = ratio(drawn, under);
                const double needed = isText ? textRatio : iconRatio;
                if (measured < needed)
                    found << QStringLiteral("%1 '%2' \"%3\": %4:1 (%5 on %6), needs %7:1")
                                 .arg(QString::fromLatin1(item->metaObject()->className()),
                                      item->objectName(),
                                      item->property(isText ? "text" : "name").toString().left(40))
                                 .arg(measured, 0, 'f', 2)
                                 .arg(drawn.name(), under.name())
                                 .arg(needed);
            }
        }
        for (QQuickItem* child : item->childItems()) walk(child, opacity, shown, picture, found);
    }
};

}  // namespace vostrel::testing
