#pragma once

namespace vostrel::broker {

// Gives up for good a group the process holds beyond the user's own (the broker's "input"),
// real, effective and saved alike, and checks that it cannot be had back. False when it is
// still held: the process must end.
[[nodiscard]] bool dropGroup();

}  // namespace vostrel::broker
