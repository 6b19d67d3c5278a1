/*
 * Carries out desktop requests through GIO: default handlers, desktop entries and blocking calls
 * on the session bus. The functions that open, launch or show something return nothing on success
 * and a sentence on failure, so a value means it went wrong. Bus requests go through two helpers,
 * one that only tells success from failure and one that reads a boolean answer; showOverview uses
 * the second to find out which desktop is running before it sends a request with the first. No
 * state is kept between calls, and what GLib hands over is released in the function that received
 * it.
 */
#include "platform/gio/gio_desktop.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/desktop_session.hpp"

namespace vostrel::gio {
namespace {

// A unique_ptr skips its deleter when null, so g_object_unref never sees a null pointer. Use it
// only for references the caller owns.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// Takes over the error, which may be null; the text is copied into the result before the error is
// freed on return.
std::string take(GError* error, const char* fallback) {
    std::unique_ptr<GError, ErrorFree> owned(error);
    return error && error->message ? std::string(error->message) : std::string(fallback);
}

bool endsWith(const std::string& text, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Calls one method on the session bus; nothing on success, else the error's message, or
// `failure` when the call failed without one.
std::optional<std::string> call(const char* service, const char* path, const char* interface,
                                const char* method, GVariant* parameters, GDBusCallFlags flags,
                                const char* failure) {
    GError* error = nullptr;
    Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        // The parameters arrive with a floating reference that the bus call would have consumed.
        // Without a call, sinking and then dropping it frees them.
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return take(error, "The session bus can’t be reached.");
    }
    // Blocks the calling thread for up to 1000 ms. The null reply type accepts an answer of any
    // shape, as its content is not read.
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), service, path, interface, method, parameters,
                                    nullptr, flags, 1000, nullptr, &error);
    if (!reply) return take(error, failure);
    g_variant_unref(reply);
    return std::nullopt;
}

// Calls one method on the session bus that answers a boolean; nothing when the call failed.
std::optional<bool> ask(const char* service, const char* path, const char* interface,
                        const char* method, GVariant* parameters, GDBusCallFlags flags) {
    GError* error = nullptr;
    Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        if (error) g_error_free(error);
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return std::nullopt;
    }
    // Demanding "(b)" turns a reply of any other type into an error, so the read below always
    // finds one boolean.
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), service, path, interface, method, parameters,
                                    G_VARIANT_TYPE("(b)"), flags, 1000, nullptr, &error);
    if (!reply) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    // g_variant_get writes a gboolean, which is an int and wider than bool, so the target must
    // have that type.
    gboolean answer = FALSE;
    g_variant_get(reply, "(b)", &answer);
    g_variant_unref(reply);
    return answer != FALSE;
}

// Asks the bus itself, not the service. A failed call counts as no owner, and showOverview then
// moves on to its next choice.
bool hasOwner(const char* service) {
    return ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "NameHasOwner", g_variant_new("(s)", service), G_DBUS_CALL_FLAGS_NONE)
        .value_or(false);
}

// Whether KWin says the effect is not loaded; false where it cannot tell.
bool kwinLacks(const char* effect) {
    // The negation applies after value_or: a failed call gives true and so "not lacking", which
    // lets showOverview try the shortcut anyway. Only a definite "not loaded" gives true here.
    return !ask("org.kde.KWin", "/Effects", "org.kde.kwin.Effects", "isEffectLoaded",
                g_variant_new("(s)", effect), G_DBUS_CALL_FLAGS_NO_AUTO_START)
                .value_or(true);
}

}  // namespace

std::optional<std::string> openLocation(const std::string& location) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(location.c_str(), nullptr, &error)) return std::nullopt;
    return take(error, "The location can’t be opened.");
}

std::optional<std::string> launchDesktopEntry(const std::string& location) {
    std::string path = location;
    if (location.rfind("file:", 0) == 0) {
        Ref<GFile> file(g_file_new_for_uri(location.c_str()));
        char* local = g_file_get_path(file.get());
        if (!local) return "The application’s location isn’t a local file.";
        path = local;
        g_free(local);
    }
    // Read the entry first, so a missing or broken file gives the platform's own reason.
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, &error)) {
        g_key_file_unref(keys);
        return take(error, "The application can’t be read.");
    }
    Ref<GDesktopAppInfo> info(g_desktop_app_info_new_from_keyfile(keys));
    g_key_file_unref(keys);
    // This constructor reports no GError, so a file that parsed but was refused gets a fixed
    // sentence.
    if (!info) return "The file isn’t an application’s desktop entry.";
    if (g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error)) return std::nullopt;
    return take(error, "The application can’t be launched.");
}

std::optional<std::string> showOverview(WindowOverview overview) {
    if (hasOwner("org.gnome.Shell")) {
        // GNOME Shell shows one overview for both.
        return call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
                    g_variant_new("(ssv)", "org.gnome.Shell", "OverviewActive",
                                  g_variant_new_boolean(TRUE)),
                    G_DBUS_CALL_FLAGS_NONE, "GNOME Shell did not show its overview.");
    }
    if (hasOwner("org.kde.kglobalaccel")) {
        const auto action = overview == WindowOverview::missionControl
                                ? DesktopAction::missionControl
                                : DesktopAction::applicationWindows;
        // Checked beforehand because call() discards the reply: invoking the shortcut of an effect
        // that is off could otherwise pass for success.
        if (const char* effect = kwinOverviewEffect(action); kwinLacks(effect))
            return kwinEffectOff(effect);
        const char* shortcut =
            overview == WindowOverview::missionControl ? "Overview" : "ExposeClass";
        return call("org.kde.kglobalaccel", "/component/kwin", "org.kde.kglobalaccel.Component",
                    "invokeShortcut", g_variant_new("(s)", shortcut),
                    G_DBUS_CALL_FLAGS_NO_AUTO_START, "The desktop did not answer.");
    }
    return "This desktop has no window overview to show.";
}

std::string desktopEntryId(const std::string& value) {
    std::string id = value;
    if (auto slash = id.rfind('/'); slash != std::string::npos) id = id.substr(slash + 1);
    // ".desktop" has 8 characters: "/usr/share/applications/editor.desktop" is first cut to
    // "editor.desktop" (14), then to "editor" (6). A value with neither part comes back unchanged.
    if (endsWith(id, ".desktop")) id.resize(id.size() - 8);
    return id;
}

bool hasDesktopEntry(const std::string& id) {
    if (id.empty()) return false;
    GDesktopAppInfo* info = g_desktop_app_info_new((id + ".desktop").c_str());
    if (!info) return false;
    g_object_unref(info);
    return true;
}

std::optional<std::string> desktopEntryForClass(const std::string& instance,
                                                const std::string& className) {
    GList* all = g_app_info_get_all();
    std::optional<std::string> byWmClass, byName;
    // The loop runs to the end even after a name match, since a later entry with a matching
    // StartupWMClass still wins. Within each kind the first match is kept.
    for (GList* item = all; item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data)) continue;
        auto* info = G_DESKTOP_APP_INFO(item->data);
        const char* rawId = g_app_info_get_id(G_APP_INFO(info));
        if (!rawId) continue;
        const std::string id = desktopEntryId(rawId);
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(info);
        if (wmClass && !byWmClass &&
            (sameIgnoringCase(wmClass, className) || sameIgnoringCase(wmClass, instance)))
            byWmClass = id;
        if (!byName && (sameIgnoringCase(id, className) || sameIgnoringCase(id, instance)))
            byName = id;
    }
    // Frees the list together with its references; the ids kept above are copies, so they outlive
    // it.
    g_list_free_full(all, g_object_unref);
    return byWmClass ? byWmClass : byName;
}

}  // namespace vostrel::gio
