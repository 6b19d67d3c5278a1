/*
 * Picks a window's application identifier from the most direct evidence to the least, and
 * recognises the program's own windows by that identifier or by class name.
 */
#include "platform/x11/application_id.hpp"

#include "platform/gio/gio_desktop.hpp"

namespace vostrel::x11 {

std::optional<std::string> applicationId(const WindowIdentity& window, const EntryLookup& lookup) {
    for (const auto& property : {window.gtkApplicationId, window.kdeDesktopFile}) {
        if (!property) continue;
        auto id = gio::desktopEntryId(*property);
        if (!id.empty()) return id;
    }
    // With neither name there is nothing to look up.
    if (window.instance.empty() && window.className.empty()) return std::nullopt;
    if (lookup) {
        if (auto entry = lookup(window.instance, window.className)) return entry;
    }
    // An instance name alone serves only the lookup and is never returned itself.
    if (!window.className.empty()) return window.className;
    return std::nullopt;
}

bool ownWindow(const WindowIdentity& window, const std::optional<std::string>& id) {
    return id == "local.vostrel.Vostrel" || window.className == "Vostrel";
}

}  // namespace vostrel::x11
