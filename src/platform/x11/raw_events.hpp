#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {

// One raw button or motion event, as the tap needs it.
struct RawEvent {
    enum class Kind { other, press, release, motion };
    Kind kind = Kind::other;
    std::uint32_t button = 0;  // logical, after the pointer mapping
    std::uint32_t time = 0;
    bool own = false;  // one of our own clicks coming back
    double dx = 0;
    double dy = 0;
};

// The tap's second connection: XInput 2 raw events from the master devices, which report
// every press and release once and in order even while our grab freezes the pointer, and
// XKB's modifier notices in order with them.
class RawEvents {
public:
    explicit RawEvents(const Display& display) : display_(display) {}

    // Asks for XInput 2.2 and XKB, selects the raw button events and the modifier notices,
    // and reads the pointer mapping and the modifiers. Empty on success, else why not.
    [[nodiscard]] std::string setUp();

    // Selects the raw button events and raw motion, or lets them go. A change of the button
    // events drops what was read and counted of them: it is made while none of ours is held.
    void select(bool buttons, bool motion);
    [[nodiscard]] bool buttons() const { return buttons_; }
    [[nodiscard]] bool motion() const { return motion_; }

    // Takes what has arrived, without waiting; reads the socket only when `socket`.
    void read(bool socket = true) { takeEvents(c(), events_, socket); }
    // Reads up to the server's answer to a request sent now.
    void roundTrip();
    [[nodiscard]] bool empty() const { return events_.empty(); }
    // The oldest event read, taken; counts releases, takes in modifier notices.
    [[nodiscard]] RawEvent next();

    // The keyboard's modifiers as XKB last reported them, core mask.
    [[nodiscard]] std::uint8_t mods() const { return mods_; }
    void readMapping();

    // How many devices hold a button, as the raw events tell.
    [[nodiscard]] bool anyDown() const;
    // Counts a press once it is decided: deciding it asks whether others were down.
    void pressed(std::uint32_t button);
    [[nodiscard]] bool down(std::uint32_t button) const { return down_[button] > 0; }
    // Our XTest click of a button, whose press and release are to be told from the devices'.
    void expectOwn(std::uint32_t button);
    [[nodiscard]] int fd() const { return xcb_get_file_descriptor(c()); }

private:
    xcb_connection_t* c() const { return display_.connection(); }
    std::uint32_t logical(std::uint32_t physical) const;
    void findXTestPointer();
    bool ownEvent(std::uint16_t source, std::uint32_t button);
    // Whether a device gives positions on valuator 0 or 1 (a tablet, a touch screen) rather
    // than motion; asked of the server once per device while motion is selected.
    bool positions(std::uint16_t source);

    const Display& display_;
    Events events_;
    std::uint8_t xinput_ = 0;         // major opcode of XInput
    std::uint8_t xkbEvent_ = 0;       // first event number of XKB
    std::uint16_t xtestPointer_ = 0;  // the XTest pointer device, source of our own clicks
    bool buttons_ = true;
    bool motion_ = false;
    // Devices asked about since motion was selected; the numbers of unplugged devices return.
    std::map<std::uint16_t, bool> positions_;
    std::uint8_t mods_ = 0;
    std::vector<std::uint8_t> map_;  // physical button → logical, index = physical − 1
    std::array<std::uint8_t, 256> down_{};
    // Presses and releases of our own clicks whose raw twins are still to come.
    std::array<std::uint8_t, 256> own_{};
};

}  // namespace vostrel::x11
