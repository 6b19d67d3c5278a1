/*
 * Decides from udev's facts whether an event node may be handed out as a mouse, testing one ground
 * for refusal after another and returning the first that holds.
 */
#include "platform/broker/node_check.hpp"

#include "platform/own_devices.hpp"

namespace vostrel::broker {
namespace {

bool has(const NodeFacts& facts, const std::string& property, const std::string& value) {
    const auto it = facts.properties.find(property);
    return it != facts.properties.end() && it->second == value;
}

}  // namespace

NodeVerdict checkMouseNode(const NodeFacts& facts, std::uint32_t number) {
    if (!has(facts, "SUBSYSTEM", "input") ||
        !has(facts, "DEVNAME", "/dev/input/event" + std::to_string(number)))
        return NodeVerdict::notEventNode;
    if (isOwnDevice(facts.phys, facts.name)) return NodeVerdict::own;
    // Tested before ID_INPUT_MOUSE, so a node tagged as both keyboard and mouse is refused as a
    // keyboard.
    if (has(facts, "ID_INPUT_KEYBOARD", "1")) return NodeVerdict::keyboard;
    if (has(facts, "ID_INPUT_TOUCHPAD", "1")) return NodeVerdict::touchpad;
    if (!has(facts, "ID_INPUT_MOUSE", "1")) return NodeVerdict::notMouse;
    return NodeVerdict::mouse;
}

}  // namespace vostrel::broker
