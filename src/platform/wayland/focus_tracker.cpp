/*
 * Reduces what a desktop says about its active window to changes of one optional application id.
 * Reports pass through the resolver, and the handler runs only when the stored id differs.
 */
#include "platform/wayland/focus_tracker.hpp"

#include "platform/gio/gio_desktop.hpp"

namespace vostrel::wayland {

FocusTracker::FocusTracker(AppIdResolver resolve) : resolve_(std::move(resolve)) {
    // An empty std::function would throw when called, so names then pass through unchanged.
    if (!resolve_) resolve_ = [](const std::string& id) { return id; };
}

void FocusTracker::report(const std::optional<std::string>& appId) {
    std::optional<std::string> id;
    if (appId && !appId->empty()) {
        std::string resolved = resolve_(*appId);
        if (resolved == ownApplicationId) return;
        if (!resolved.empty()) id = std::move(resolved);
    }
    // Null, an empty name and a name resolved to an empty one all arrive here as nullopt, so
    // repeats among them count as no change.
    if (id == front_) return;
    front_ = std::move(id);
    if (activated) activated();
}

void FocusTracker::setHandlers(std::function<void()> spaceChanged,
                               std::function<void()> activatedNow) {
    desktopChanged = std::move(spaceChanged);
    activated = std::move(activatedNow);
}

std::string desktopEntryForAppId(const std::string& appId) {
    const std::string id = gio::desktopEntryId(appId);
    if (id.empty()) return id;
    if (gio::hasDesktopEntry(id)) return id;
    if (auto entry = gio::desktopEntryForClass(id, id)) return *entry;
    return id;
}

}  // namespace vostrel::wayland
