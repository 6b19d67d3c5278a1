#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vostrel::broker {

// What udev says of an event node: its own properties, and the name and physical path of the
// input device above it.
struct NodeFacts {
    std::map<std::string, std::string> properties;
    std::string name;
    std::string phys;
};

enum class NodeVerdict {
    mouse,         // one of the user's mice: may be read
    notEventNode,  // not the input event node asked for
    notMouse,
    touchpad,
    keyboard,  // a keyboard's keys never leave the broker, even on a mouse that types
    own,       // one of Vostrel's own virtual devices
};

// Whether the node udev describes is /dev/input/event<number> of a mouse of the user's.
[[nodiscard]] NodeVerdict checkMouseNode(const NodeFacts& facts, std::uint32_t number);

}  // namespace vostrel::broker
