#pragma once

namespace vostrel::broker {

// Gives up for good a group the process holds beyond the user's own (the broker's "input"),
// real, effective and saved alike, and checks that it cannot be had back. False when it is
// still held: the process must end.
[[nodiscard]] bool dropGroup();

// Has the process end (SIGTERM) when its parent, the broker, does, so that an engine without
// its broker does not keep the mice; the group's drop cleared what the broker's exec had not.
// False when the broker is already gone.
[[nodiscard]] bool endWithParent();

}  // namespace vostrel::broker
