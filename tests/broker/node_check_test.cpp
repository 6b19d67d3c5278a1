// The node check: what udev says of an event node decides whether the broker opens it.
#include <gtest/gtest.h>

#include "platform/broker/node_check.hpp"

namespace vostrel::broker {
namespace {

// Builds the facts of an event node from the marks a case cares about: number 5 gives the DEVNAME
// /dev/input/event5. The default name and phys are those of an ordinary USB mouse.
NodeFacts node(std::uint32_t number, std::map<std::string, std::string> marks,
               std::string name = "Logitech MX Master 3",
               std::string phys = "usb-0000:00:14.0-1/input0") {
    // emplace keeps an entry that is there already, so marks given by a case win over these.
    marks.emplace("SUBSYSTEM", "input");
    marks.emplace("DEVNAME", "/dev/input/event" + std::to_string(number));
    return {std::move(marks), std::move(name), std::move(phys)};
}

// Rows with two marks pin down which one wins: a keyboard or touchpad mark beats the mouse mark,
// while ID_INPUT_KEY alone beside it changes nothing. The twin has the marks and the name of an
// accepted mouse, so only its phys tells it apart, and Vostrel's keyboard must come out as own
// before its keyboard mark counts.
TEST(NodeCheck, OnlyTheUsersMiceAtTheNodeAsked) {
    const std::map<std::string, std::string> mouse = {{"ID_INPUT", "1"}, {"ID_INPUT_MOUSE", "1"}};
    const struct {
        const char* what;
        // Rows that need another SUBSYSTEM or DEVNAME spell their facts out, since node() would
        // fill in those of an event node.
        NodeFacts facts;
        // Differs from the node's own number in one row: event6 when 5 was asked for is refused in
        // spite of its mouse marks.
        std::uint32_t asked;
        NodeVerdict verdict;
    } cases[] = {
        {"a mouse", node(5, mouse), 5, NodeVerdict::mouse},
        {"a mouse with keys (ID_INPUT_KEY)",
         node(5, {{"ID_INPUT_MOUSE", "1"}, {"ID_INPUT_KEY", "1"}}), 5, NodeVerdict::mouse},
        {"another node than asked", node(6, mouse), 5, NodeVerdict::notEventNode},
        {"a mouseN node", {{{"SUBSYSTEM", "input"}, {"DEVNAME", "/dev/input/mouse5"},
                            {"ID_INPUT_MOUSE", "1"}}, "", ""}, 5, NodeVerdict::notEventNode},
        {"another subsystem", {{{"SUBSYSTEM", "hidraw"}, {"DEVNAME", "/dev/input/event5"},
                                {"ID_INPUT_MOUSE", "1"}}, "", ""}, 5, NodeVerdict::notEventNode},
        {"no properties", {}, 5, NodeVerdict::notEventNode},
        {"a keyboard", node(2, {{"ID_INPUT_KEYBOARD", "1"}, {"ID_INPUT_KEY", "1"}},
                            "AT Translated Set 2 keyboard", "isa0060/serio0/input0"),
         2, NodeVerdict::keyboard},
        {"a mouse that is a keyboard too",
         node(9, {{"ID_INPUT_MOUSE", "1"}, {"ID_INPUT_KEYBOARD", "1"}}), 9, NodeVerdict::keyboard},
        {"a touchpad", node(4, {{"ID_INPUT_MOUSE", "1"}, {"ID_INPUT_TOUCHPAD", "1"}},
                            "SynPS/2 Synaptics TouchPad", "isa0060/serio1/input0"),
         4, NodeVerdict::touchpad},
        {"a mouse's twin", node(12, mouse, "Logitech MX Master 3", "vostrel-mouse/clone"), 12,
         NodeVerdict::own},
        {"Vostrel's keyboard", node(13, {{"ID_INPUT_KEYBOARD", "1"}}, "Vostrel Mouse keyboard",
                                    "vostrel-mouse/keyboard"),
         13, NodeVerdict::own},
        {"a joystick", node(3, {{"ID_INPUT_JOYSTICK", "1"}}), 3, NodeVerdict::notMouse},
        {"a mouse mark not 1", node(3, {{"ID_INPUT_MOUSE", "0"}}), 3, NodeVerdict::notMouse},
        {"a power button", node(1, {{"ID_INPUT_KEY", "1"}}, "Power Button", "LNXPWRBN/button/input0"),
         1, NodeVerdict::notMouse},
    };
    // The row's text names the failing case, and the rows after it still run.
    for (const auto& c : cases) EXPECT_EQ(checkMouseNode(c.facts, c.asked), c.verdict) << c.what;
}

}  // namespace
}  // namespace vostrel::broker
