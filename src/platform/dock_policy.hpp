#pragma once

namespace vostrel {

// Whether the program shows as a regular application (taskbar entry, window list) or lives in
// the tray only.
class DockPolicy {
public:
    virtual ~DockPolicy() = default;
    virtual void apply(bool regular) = 0;
};

}  // namespace vostrel
