/*
 * Follows the window manager's active window and current desktop over two connections, one that
 * receives the root window's property changes and one that asks the questions those changes raise.
 * A notifier on the event connection's descriptor leads to a drain of its queue, which notes what
 * changed, then looks up the active window's application and runs the handlers. The desktop
 * session hands its handlers, start and stop to this watch, and closing a window uses the watch's
 * access to the window manager. The last application that was not Vostrel itself is remembered, to
 * answer for it while an own window is active.
 */
#include "platform/x11/x11_workspace.hpp"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <QSocketNotifier>

#include "platform/gio/gio_desktop.hpp"

namespace vostrel::x11 {

std::unique_ptr<DesktopWatch> DesktopWatch::open(const std::string& name, std::string& error) {
    auto display = Display::open(name, error);
    if (!display) return nullptr;
    auto events = Display::open(name, error);
    if (!events) return nullptr;
    return std::unique_ptr<DesktopWatch>(new DesktopWatch(std::move(display), std::move(events)));
}

// ewmh_ is built from *display_, so display_ must stay declared before it in the class.
DesktopWatch::DesktopWatch(std::unique_ptr<Display> display, std::unique_ptr<Display> events)
    : display_(std::move(display)),
      events_(std::move(events)),
      ewmh_(*display_),
      lookup_(gio::desktopEntryForClass) {}

DesktopWatch::~DesktopWatch() {
    stop();
}

void DesktopWatch::start() {
    if (notifier_) return;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(events_->connection(), events_->root(), XCB_CW_EVENT_MASK, &mask);
    events_->flush();
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(events_->connection()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { read(); });
    // Events may already sit in xcb's queue, where the notifier cannot see them.
    read();
}

void DesktopWatch::stop() {
    if (!notifier_) return;
    // The notifier goes first, so no read can be started by it while the selection is taken back;
    // a second stop returns above.
    notifier_.reset();
    const std::uint32_t none = 0;
    xcb_change_window_attributes(events_->connection(), events_->root(), XCB_CW_EVENT_MASK, &none);
    events_->flush();
}

void DesktopWatch::read() {
    // Several changes waiting in the queue collapse into one call of each handler.
    bool activeChanged = false, desktop = false;
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(events_->connection())}) {
        // The top bit marks an event sent by another client; masked off, such an event counts like
        // the server's own.
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (notify->window != events_->root()) continue;
        if (notify->atom == ewmh_.activeWindowAtom()) activeChanged = true;
        if (notify->atom == ewmh_.currentDesktopAtom()) desktop = true;
    }
    // A closed socket stays readable, so the notifier would fire without end.
    if (events_->broken() && notifier_) notifier_->setEnabled(false);
    // Every change to a window counts (a window id may come back for a new window); the
    // moment of None between two windows does not.
    if (activeChanged && ewmh_.activeWindow()) {
        bool own = false;
        const auto now = active(own);
        // An own window leaves front_ as it was and activates nothing.
        if (!own) front_ = now;
        if (!own && activated) activated();
    }
    if (desktop && desktopChanged) desktopChanged();
}

std::optional<std::string> DesktopWatch::frontmost() const {
    // Asked afresh on each call, so the answer need not wait for the event loop; front_ only
    // stands in while an own window is active.
    bool own = false;
    auto id = active(own);
    if (own) return front_;
    front_ = id;
    return id;
}

std::optional<std::string> DesktopWatch::active(bool& own) const {
    own = false;
    auto window = ewmh_.activeWindow();
    if (!window) return std::nullopt;
    const auto identity = ewmh_.identity(*window);
    auto id = applicationId(identity, lookup_);
    own = ownWindow(identity, id);
    return id;
}

bool DesktopWatch::trusted() const {
    if (display_->broken()) return false;
    auto* c = display_->connection();
    const auto* xtest = xcb_get_extension_data(c, &xcb_test_id);
    const auto* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (!xtest || !xtest->present || !xinput || !xinput->present) return false;
    // A failed request gives a null reply, which counts as no trust. A reply of 2.1 fails, 2.2 and
    // 3.0 pass.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    return version && (version->major_version > 2 ||
                       (version->major_version == 2 && version->minor_version >= 2));
}

std::optional<std::string> X11Desktop::frontmost() const {
    return watch_.frontmost();
}

void X11Desktop::setHandlers(std::function<void()> spaceChanged, std::function<void()> activated) {
    watch_.desktopChanged = std::move(spaceChanged);
    watch_.activated = std::move(activated);
}

void X11Desktop::start() {
    watch_.start();
}

void X11Desktop::stop() {
    watch_.stop();
}

bool X11Accessibility::closeFocusedWindow() {
    if (!watch_) return false;
    const auto& ewmh = watch_->ewmh();
    auto window = ewmh.activeWindow();
    // The root property may still name a window that is already gone.
    if (!window || !ewmh.exists(*window)) return false;
    ewmh.closeWindow(*window);
    return true;
}

}  // namespace vostrel::x11
