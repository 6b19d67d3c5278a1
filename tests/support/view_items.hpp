#pragma once

#include <QQuickItem>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <source_location>
#include <stdexcept>
#include <string>

namespace vostrel::testing {

// Thrown by the view tests' find(): GoogleTest ends the test on it and prints the text, where a
// null item would have crashed the whole program.
struct MissingItem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void missingItem(const QString& name, const std::source_location& at) {
    throw MissingItem("no item named \"" + name.toStdString() + "\" (looked for at " +
                      at.file_name() + ":" + std::to_string(at.line()) + ")");
}

// Scrolls every Flickable (a ScrollView's too) above `item` so that the item is in its view,
// innermost first, as a person scrolls before clicking: with a larger font a page may be taller
// than its window.
inline void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* above = item ? item->parentItem() : nullptr; above;
         above = above->parentItem()) {
        if (!above->inherits("QQuickFlickable")) continue;
        auto* content = above->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        const QRectF place = item->mapRectToItem(content, item->boundingRect());
        // One axis: the smallest move that shows the item, within the content's extent.
        const auto show = [&](const char* position, double from, double to, double view,
                              double extent) {
            const double now = above->property(position).toDouble();
            double wanted = now;
            if (to > now + view) wanted = to - view;
            if (from < wanted) wanted = from;
            wanted = std::clamp(wanted, 0.0, std::max(0.0, extent - view));
            if (wanted != now) above->setProperty(position, wanted);
        };
        show("contentY", place.top(), place.bottom(), above->height(),
             above->property("contentHeight").toDouble());
        show("contentX", place.left(), place.right(), above->width(),
             above->property("contentWidth").toDouble());
    }
}

}  // namespace vostrel::testing
