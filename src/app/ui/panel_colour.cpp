/*
 * Asks the X server, over Qt's own connection, which colour will show on the panel. The colour
 * published by the tray comes first; failing that, the pixels around the item are grabbed and
 * their median brightness decides between black and white. A helper that fails gives nullopt,
 * which moves panelForeground() to the next source or ends it empty. The requests wait for their
 * replies, so a call blocks for several round trips.
 */
#include "app/ui/panel_colour.hpp"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vostrel {
namespace {

// xcb hands over replies allocated with malloc, so they need free() and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Null when Qt runs on another platform than X11. The connection belongs to Qt and must not be
    // closed here.
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    // The 0 lets the server create a missing atom, so a valid atom does not mean that a tray
    // exists; the owner test in trayColours() settles that.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The foreground of _NET_SYSTEM_TRAY_COLORS on the tray's manager window.
std::optional<QColor> trayColours(xcb_connection_t* c, int screen) {
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    const xcb_atom_t colours = atom(c, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colours == XCB_ATOM_NONE) return std::nullopt;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_NONE) return std::nullopt;
    // The 12 here counts 32-bit units, room for four colours of three channels. The 12 in the
    // check below counts bytes: the three channels of the first colour.
    Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner->owner, colours, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    if (!value || value->format != 32 || xcb_get_property_value_length(value.get()) < 12) {
        return std::nullopt;
    }
    const auto* rgb = static_cast<const std::uint32_t*>(xcb_get_property_value(value.get()));
    // Channels have 16 bits, and the shift keeps the high byte: 0xffff becomes 255.
    return QColor::fromRgb(rgb[0] >> 8, rgb[1] >> 8, rgb[2] >> 8);
}

// The median brightness of the screen's pixels in a ring just outside the item, where the
// panel shows. The ring stops at the screen's edges: an item at the top of the screen (a panel
// along the top edge) has none above it, and the server refuses an image that leaves the root.
std::optional<QColor> panelBackground(xcb_connection_t* c, const xcb_screen_t& screen,
                                      const QRect& item) {
    // A 22 x 22 item at (100, 0) grows to 26 x 26 at (98, -2) and is cut to 26 x 24 at (98, 0).
    const QRect ring =
        item.adjusted(-2, -2, 2, 2)
            .intersected(QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels));
    if (ring.isEmpty()) return std::nullopt;
    const xcb_window_t root = screen.root;
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(ring.x()),
                      static_cast<std::int16_t>(ring.y()), static_cast<std::uint16_t>(ring.width()),
                      static_cast<std::uint16_t>(ring.height()), ~0u),
        nullptr));
    // 24 and 32 bit visuals: four bytes a pixel, blue first.
    if (!image || image->depth < 24) return std::nullopt;
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    const int stride = ring.width() * 4;
    // Guards the reads below, which trust the stride: 26 x 24 pixels need 2496 bytes.
    if (length < stride * ring.height()) return std::nullopt;
    std::vector<QRgb> pixels;
    for (int y = 0; y < ring.height(); ++y)
        for (int x = 0; x < ring.width(); ++x) {
            // The item's own pixels would mix the icon's colour into the panel's.
            if (item.contains(ring.x() + x, ring.y() + y)) continue;
            const std::uint8_t* p = data + y * stride + x * 4;
            pixels.push_back(qRgb(p[2], p[1], p[0]));
        }
    if (pixels.empty()) return std::nullopt;
    // Places just the middle element by brightness, without a full sort. A median lets a few odd
    // pixels, such as a neighbour's edge, pass without effect.
    std::nth_element(pixels.begin(), pixels.begin() + pixels.size() / 2, pixels.end(),
                     [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
    return QColor(pixels[pixels.size() / 2]);
}

}  // namespace

QColor inkFor(const QColor& background) {
    // qGray() weighs green most and blue least: pure blue gives 39, so it gets white ink.
    return qGray(background.rgb()) >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

std::optional<QColor> panelForeground(const QRect& item) {
    xcb_connection_t* c = display();
    if (!c) return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return std::nullopt;
    if (auto colour = trayColours(c, 0)) return colour;
    // An item not yet placed has no surroundings to read, and the size limit keeps the grab small.
    if (!item.isValid() || item.width() > 256 || item.height() > 256) return std::nullopt;
    if (auto background = panelBackground(c, *screen, item)) return inkFor(*background);
    return std::nullopt;
}

}  // namespace vostrel
