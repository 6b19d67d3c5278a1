/*
 * Runs a minimal X11 system tray on its own thread. start() connects, creates the panel, takes the
 * tray selection, announces it and launches run(), which passes dock requests to dock() and
 * records the first request and the first damage in two atomics that other threads read. The other
 * fields run() uses are set before the thread starts, so they need no lock. stop() wakes and joins
 * the thread before it releases the descriptor and the connection.
 */
#include "tray_host.hpp"

#include <xcb/damage.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vostrel::testing {
namespace {

constexpr int panelWidth = 120;
constexpr int panelHeight = 24;
constexpr std::uint32_t requestDock = 0;
constexpr std::uint32_t embeddedNotify = 0;

// Waits for the server's answer. The 0 asks for the atom to be created if it is unknown, and a
// failed request gives XCB_ATOM_NONE. The reply is heap memory the caller must free.
xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

TrayHost::Clock::rep now() {
    return TrayHost::Clock::now().time_since_epoch().count();
}

// Notes the first time only.
void note(std::atomic<TrayHost::Clock::rep>& at) {
    // Zero stands for "not noted yet" and the exchange succeeds only from zero: a stored 500 stays
    // 500 when another event comes at 900.
    TrayHost::Clock::rep none = 0;
    at.compare_exchange_strong(none, now());
}

}  // namespace

TrayHost::~TrayHost() {
    stop();
}

bool TrayHost::start(const std::string& display, std::string& error) {
    // xcb_connect returns an object even on failure, so the error must be queried. This and the
    // later early returns leave the cleanup to stop().
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        error = "cannot connect to " + display;
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // DAMAGE expects a client to negotiate the version before its other requests, such as the one
    // in dock().
    auto* damage = xcb_damage_query_version_reply(
        connection_, xcb_damage_query_version(connection_, 1, 1), nullptr);
    const auto* extension = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (!damage || !extension || !extension->present) {
        std::free(damage);
        error = "the X server has no DAMAGE extension";
        return false;
    }
    std::free(damage);
    // The server assigns extension event numbers at run time: a first_event of 91 plus
    // XCB_DAMAGE_NOTIFY, which is 0, gives 91.
    damageEvent_ = extension->first_event + XCB_DAMAGE_NOTIFY;

    // A strip along the top right, outside the window manager's care, as a panel is.
    panel_ = xcb_generate_id(connection_);
    // Values must follow the bit order of the mask: background, override-redirect, event mask.
    const std::uint32_t values[] = {
        0x303030, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, panel_, screen->root,
                      static_cast<std::int16_t>(screen->width_in_pixels - panelWidth), 0,
                      panelWidth, panelHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, panel_);

    const xcb_atom_t selection = intern(connection_, "_NET_SYSTEM_TRAY_S0");
    opcode_ = intern(connection_, "_NET_SYSTEM_TRAY_OPCODE");
    xembed_ = intern(connection_, "_XEMBED");
    xcb_set_selection_owner(connection_, panel_, selection, XCB_CURRENT_TIME);
    // Setting the owner brings no reply, so ownership is read back before it is announced.
    auto* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection), nullptr);
    const bool owned = owner && owner->owner == panel_;
    std::free(owner);
    if (!owned) {
        error = "another tray owns the selection";
        return false;
    }
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = intern(connection_, "MANAGER");
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = panel_;
    xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    xcb_flush(connection_);

    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        error = "no eventfd";
        return false;
    }
    // Started last, so a failed start() leaves no thread behind.
    thread_ = std::thread([this] { run(); });
    return true;
}

// Works after a start() that failed at any stage and may be called twice, because each step checks
// what exists.
void TrayHost::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
}

// Rearms note(), which ignores further events while a time is stored.
void TrayHost::reset() {
    docked_ = 0;
    painted_ = 0;
}

std::optional<TrayHost::Clock::time_point> TrayHost::read(const std::atomic<Clock::rep>& at) {
    const Clock::rep value = at.load();
    if (value == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(value));
}

void TrayHost::run() {
    pollfd fds[] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        // Waiting for replies can move events into xcb's own queue, where poll() on the socket
        // can't see them, so the queue is emptied before sleeping.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit marks events sent by another client, as dock requests are: 161 becomes
            // 33, XCB_CLIENT_MESSAGE.
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == opcode_ && message->data.data32[1] == requestDock) {
                    note(docked_);
                    dock(message->data.data32[2]);
                }
            } else if (type == damageEvent_) {
                note(painted_);
            }
            std::free(event);
        }
        // A broken connection would make poll() return at once, again and again.
        if (xcb_connection_has_error(connection_)) return;
        // A failed poll(), for instance one interrupted by a signal, leaves revents unusable, so
        // the loop starts over.
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) return;
    }
}

// Damage is watched before the icon is mapped, so a paint that mapping causes is not missed. The
// non-empty level reports only when damage begins, and nothing here clears it, so each damage
// object yields one event.
void TrayHost::dock(xcb_window_t icon) {
    // Pixels the item draws into its window from now on count as its icon shown.
    xcb_damage_create(connection_, xcb_generate_id(connection_), icon,
                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_reparent_window(connection_, icon, panel_, 0, 0);
    const std::uint32_t size[] = {panelHeight, panelHeight};
    xcb_configure_window(connection_, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    xcb_map_window(connection_, icon);
    xcb_client_message_event_t embedded{};
    embedded.response_type = XCB_CLIENT_MESSAGE;
    embedded.format = 32;
    embedded.window = icon;
    embedded.type = xembed_;
    embedded.data.data32[0] = XCB_CURRENT_TIME;
    embedded.data.data32[1] = embeddedNotify;
    embedded.data.data32[3] = panel_;
    xcb_send_event(connection_, 0, icon, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&embedded));
    // run() goes back to sleep in poll(), which sends nothing, so requests still buffered must go
    // out now.
    xcb_flush(connection_);
}

}  // namespace vostrel::testing
