#pragma once

#include <QQuickItem>

#include <string>

#include "app/controller/controller.hpp"

namespace vostrel::testing {

// The settings window's pages with the button 4 selected, then the Mouse page while detecting:
// `check` is called with the name of each state shown.
template <class Check>
void everyPage(Controller& controller, Check check) {
    for (const char* page :
         {"Mouse", "Button Mappings", "Gestures", "Application Profiles", "General", "About"}) {
        controller.window().setPage(page);
        controller.window().setSelected(3);
        check(std::string(page));
    }
    // The detection banner takes room above the page.
    controller.window().setPage("Mouse");
    controller.detection().setDetecting(true);
    check(std::string("Mouse while detecting"));
    controller.detection().setDetecting(false);
}

// The mapping row an item of it belongs to (the item that opens its picker), or null.
inline QQuickItem* mappingRowOf(QQuickItem* item) {
    while (item && !item->property("picking").isValid()) item = item->parentItem();
    return item;
}

}  // namespace vostrel::testing
