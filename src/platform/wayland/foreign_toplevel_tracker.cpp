/*
 * Follows the active window through a private Wayland connection driven by the Qt event loop.
 * start() connects and asks for the globals, and the listeners bind the manager and keep one
 * Toplevel for each handle it announces. Readable data leads to dispatch(), which runs the
 * listeners and then has settle() report the active toplevel. The window commands act on that same
 * toplevel and flush at once. stop() gives back what start() and the listeners made, after which
 * start() may connect anew.
 */
#include "platform/wayland/foreign_toplevel_tracker.hpp"

#include <wayland-client.h>

#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace vostrel::wayland {

// Events fill the pending fields and done() copies them to the current ones, so readers see only
// complete updates. The owner's list holds the object, whose address is also the handle's user
// data.
struct ForeignToplevelTracker::Toplevel {
    ForeignToplevelTracker* owner;
    zwlr_foreign_toplevel_handle_v1* handle;
    std::string appId, pendingAppId;
    bool activated = false, pendingActivated = false;
    bool fullScreen = false, pendingFullScreen = false;
};

// The C listeners: each finds its tracker or toplevel through the user data.
struct ForeignToplevelTracker::Listeners {
    static void title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* id) {
        // A null id is stored as an empty string, since building a std::string from null is
        // undefined.
        static_cast<Toplevel*>(data)->pendingAppId = id ? id : "";
    }
    static void output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* toplevel = static_cast<Toplevel*>(data);
        // Each state event lists the full set of states, so one that is missing from it is off.
        // Without this reset a window once activated would stay so.
        toplevel->pendingActivated = toplevel->pendingFullScreen = false;
        // The array's size is in bytes: 8 bytes hold two 32-bit states.
        const auto count = states->size / sizeof(std::uint32_t);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t value;
            std::memcpy(&value, static_cast<const char*>(states->data) + i * sizeof value,
                        sizeof value);
            if (value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                toplevel->pendingActivated = true;
            if (value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN)
                toplevel->pendingFullScreen = true;
        }
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* toplevel = static_cast<Toplevel*>(data);
        // The pending values stay after the copy, because the next burst may carry only what
        // changed. If only the state is sent again, the application id must survive.
        toplevel->appId = toplevel->pendingAppId;
        toplevel->activated = toplevel->pendingActivated;
        toplevel->fullScreen = toplevel->pendingFullScreen;
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* toplevel = static_cast<Toplevel*>(data);
        auto& all = toplevel->owner->toplevels_;
        // The handle is destroyed first, as erasing the item frees the Toplevel that refers to it.
        // After the erase `toplevel` dangles and must not be used.
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        std::erase_if(all, [toplevel](const auto& item) { return item.get() == toplevel; });
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    // The entries must stand in the protocol's event order. `output` appears twice because
    // entering and leaving an output are separate events with the same signature, and neither
    // matters here.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handle{title, appId, output, output,
                                                                     state, done,  closed, parent};

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle) {
        auto* owner = static_cast<ForeignToplevelTracker*>(data);
        // The list holds pointers so that a Toplevel keeps its address when the vector grows. That
        // address is handed to libwayland just below.
        auto& toplevel = owner->toplevels_.emplace_back(
            std::make_unique<Toplevel>(Toplevel{owner, handle, {}, {}}));
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &Listeners::handle, toplevel.get());
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        auto* owner = static_cast<ForeignToplevelTracker*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        // With no manager, settle() reports nothing more, so the last known application stays in
        // front. The null also keeps stop() from destroying the manager twice.
        owner->manager_ = nullptr;
        owner->fail("The compositor stopped telling which window is active.");
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener manager{toplevel, finished};

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* owner = static_cast<ForeignToplevelTracker*>(data);
        // The first manager offered is kept, and globals of other interfaces are passed over.
        if (owner->manager_ ||
            std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        // Binding above the offered version is a protocol error, and the listener table covers
        // events up to version 3. An offer of 2 binds 2, an offer of 4 binds 3.
        owner->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
        zwlr_foreign_toplevel_manager_v1_add_listener(owner->manager_, &Listeners::manager, owner);
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registry{global, globalRemove};

    // The registry's first burst is over: the manager was offered or it never will be.
    static void synced(void* data, wl_callback* callback, std::uint32_t) {
        auto* owner = static_cast<ForeignToplevelTracker*>(data);
        wl_callback_destroy(callback);
        // The callback fires once and is gone now; the null tells stop() there is nothing left to
        // destroy.
        owner->sync_ = nullptr;
        if (!owner->manager_)
            owner->fail(
                "The compositor does not tell which window is active (it offers no foreign "
                "toplevel management).");
    }
    static constexpr wl_callback_listener sync{synced};
};

ForeignToplevelTracker::ForeignToplevelTracker(std::string display, AppIdResolver resolve)
    : FocusTracker(std::move(resolve)), name_(std::move(display)) {}

ForeignToplevelTracker::~ForeignToplevelTracker() {
    stop();
}

void ForeignToplevelTracker::start() {
    if (display_) return;
    display_ = wl_display_connect(name_.empty() ? nullptr : name_.c_str());
    if (!display_) {
        fail("The Wayland compositor could not be reached.");
        return;
    }
    clearProblem();
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::registry, this);
    // The compositor answers requests in order, so this callback comes after the globals the
    // registry request brought.
    sync_ = wl_display_sync(display_);
    wl_callback_add_listener(sync_, &Listeners::sync, this);
    // Requests are only buffered until flushed. Left unsent, they would bring no reply, and the
    // notifier would have nothing to wake for.
    wl_display_flush(display_);
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { dispatch(); });
}

void ForeignToplevelTracker::stop() {
    if (!display_) return;
    // The notifier goes first because it watches the descriptor that the disconnect closes. The
    // protocol objects follow, and the connection they belong to comes last.
    notifier_.reset();
    for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    toplevels_.clear();
    if (manager_) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    manager_ = nullptr;
    if (sync_) wl_callback_destroy(sync_);
    sync_ = nullptr;
    wl_registry_destroy(registry_);
    registry_ = nullptr;
    wl_display_disconnect(display_);
    display_ = nullptr;
}

void ForeignToplevelTracker::dispatch() {
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    // The loop above has emptied the queue, which reading requires, and its handlers may have made
    // requests. They go out before the read.
    wl_display_flush(display_);
    // The notifier saw data, so this read does not wait.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
        // A closed socket stays readable, so the notifier would otherwise fire without end.
        // display_ stays set, so stop() has to run before start() connects again.
        notifier_->setEnabled(false);
        fail("The Wayland compositor closed the connection.");
        report(std::nullopt);
        return;
    }
    // Sends what the handlers asked for during the dispatch, such as binding the manager or
    // destroying a closed handle.
    wl_display_flush(display_);
    settle();
}

// After a whole burst, so that moving from one window to the next (one toplevel loses the
// state, the other gains it) is one change, not two.
void ForeignToplevelTracker::settle() {
    if (!manager_) return;
    const Toplevel* front = active();
    // No active toplevel is reported as nullopt, which clears the frontmost application. An active
    // one that has given no id has the same effect, as its id is empty.
    report(front ? std::optional(front->appId) : std::nullopt);
}

ForeignToplevelTracker::Toplevel* ForeignToplevelTracker::active() const {
    // Should several toplevels be activated, the one announced earliest wins, as the list keeps
    // the order of arrival.
    for (auto& toplevel : toplevels_)
        if (toplevel->activated) return toplevel.get();
    return nullptr;
}

void ForeignToplevelTracker::perform(DesktopAction action, Completion done) {
    // This class has no nextDesktop or previousDesktop, so the template leaves those two actions
    // without a result and they end as unsupported. The text given here answers a command that
    // returned false.
    performAtOnce(*this, action, done, "No window is active.");
}

bool ForeignToplevelTracker::closeActive() {
    auto* front = active();
    if (!front) return false;
    // This only asks: the toplevel stays in the list until the compositor sends closed. An active
    // toplevel implies an open display_, because stop() empties the list before it disconnects.
    zwlr_foreign_toplevel_handle_v1_close(front->handle);
    wl_display_flush(display_);
    return true;
}

bool ForeignToplevelTracker::minimiseActive() {
    auto* front = active();
    if (!front) return false;
    zwlr_foreign_toplevel_handle_v1_set_minimized(front->handle);
    wl_display_flush(display_);
    return true;
}

bool ForeignToplevelTracker::activeFullScreen() const {
    const Toplevel* front = active();
    return front && front->fullScreen;
}

bool ForeignToplevelTracker::toggleFullScreenActive() {
    auto* front = active();
    // The full screen requests came with version 2 of the protocol. Sending one to a version 1
    // handle would be a protocol error, which ends the connection.
    if (!front || zwlr_foreign_toplevel_handle_v1_get_version(front->handle) < 2) return false;
    // The flag is not changed here; it follows when the compositor sends the new state and done.
    // The null output leaves the choice of screen to the compositor.
    if (front->fullScreen)
        zwlr_foreign_toplevel_handle_v1_unset_fullscreen(front->handle);
    else
        zwlr_foreign_toplevel_handle_v1_set_fullscreen(front->handle, nullptr);
    wl_display_flush(display_);
    return true;
}

}  // namespace vostrel::wayland
