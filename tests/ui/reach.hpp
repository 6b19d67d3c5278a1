#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace vostrel::testing {

// What a person cannot see or scroll to in a window: every text and control, with its place,
// that lies outside the window, or outside the content a scroll area can show, or in a scroll
// area whose content is larger than its view without a scroll bar drawn to say so.
class Reach {
public:
    static QStringList unreachable(QQuickWindow* window) {
        Reach reach;
        const QRectF all(0, 0, window->width(), window->height());
        reach.walk(window->contentItem(), all);
        return reach.faults;
    }

private:
    static constexpr qreal slack = 1.0;

    static bool scrolls(const QQuickItem* item) {
        return item->inherits("QQuickFlickable") && item->property("interactive").toBool();
    }

    // A text or a control: what a person reads or uses.
    static bool leaf(const QQuickItem* item) {
        return item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
               item->inherits("QQuickTextEdit") || item->inherits("QQuickControl");
    }

    static QString name(const QQuickItem* item) {
        QString text = item->property("text").toString().left(40);
        return QStringLiteral("%1 '%2' \"%3\"")
            .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(), text);
    }

    // A scroll bar of `flick` that is drawn while the content does not fit.
    static bool indicated(const QQuickItem* flick, Qt::Orientation orientation) {
        const QQuickItem* places[] = {flick, flick->parentItem()};
        for (const QQuickItem* place : places) {
            if (!place) continue;
            for (const QQuickItem* child : place->childItems()) {
                if (!child->inherits("QQuickScrollBar") || !child->isVisible()) continue;
                if (child->property("orientation").toInt() != orientation) continue;
                // ScrollBar.AlwaysOn: drawn also while nothing moves.
                if (child->property("policy").toInt() == 2) return true;
            }
        }
        return false;
    }

    // `area`: in scene coordinates, where the items below `item` may lie and still be seen or
    // scrolled to.
    void walk(QQuickItem* item, QRectF area) {
        if (!item->isVisible() || item->opacity() <= 0) return;
        const QRectF drawn = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (leaf(item) && item->width() > 0 && item->height() > 0) {
            if (!area.adjusted(-slack, -slack, slack, slack).contains(drawn))
                faults << QStringLiteral("%1 at %2,%3 %4x%5 outside %6,%7 %8x%9")
                              .arg(name(item))
                              .arg(drawn.x())
                              .arg(drawn.y())
                              .arg(drawn.width())
                              .arg(drawn.height())
                              .arg(area.x())
                              .arg(area.y())
                              .arg(area.width())
                              .arg(area.height());
            // Inside a control, its parts are the control's business.
            if (item->inherits("QQuickControl") && !item->inherits("QQuickPane") &&
                !item->inherits("QQuickScrollView"))
                return;
        }
        if (item->inherits("QQuickFlickable")) {
            const qreal width = item->width();
            const qreal height = item->height();
            const qreal contentWidth = item->property("contentWidth").toReal();
            const qreal contentHeight = item->property("contentHeight").toReal();
            const bool moving = scrolls(item);
            const QRectF view = area.intersected(drawn);
            if (moving && contentHeight > height + slack && !indicated(item, Qt::Vertical))
                faults << name(item) + QStringLiteral(" scrolls down without a scroll bar");
            if (moving && contentWidth > width + slack && !indicated(item, Qt::Horizontal))
                faults << name(item) + QStringLiteral(" scrolls sideways without a scroll bar");
            // What scrolling reaches: the content, placed where it is now.
            auto* content = item->property("contentItem").value<QQuickItem*>();
            QRectF reached = view;
            if (moving && content) {
                const QPointF origin = content->mapToScene(QPointF(0, 0));
                const qreal left = origin.x() + item->property("originX").toReal();
                const qreal top = origin.y() + item->property("originY").toReal();
                reached = QRectF(left, top, qMax(width, contentWidth), qMax(height, contentHeight));
                reached = reached.intersected(
                    QRectF(contentWidth > width + slack ? reached.left() : view.left(),
                           contentHeight > height + slack ? reached.top() : view.top(),
                           contentWidth > width + slack ? reached.width() : view.width(),
                           contentHeight > height + slack ? reached.height() : view.height()));
            }
            for (QQuickItem* child : item->childItems()) walk(child, reached);
            return;
        }
        if (item->clip()) area = area.intersected(drawn);
        for (QQuickItem* child : item->childItems()) walk(child, area);
    }

    QStringList faults;
};

}  // namespace vostrel::testing
