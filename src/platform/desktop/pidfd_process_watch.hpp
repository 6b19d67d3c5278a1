#pragma once

#include "platform/process_watch.hpp"

namespace vostrel {

// Exit watches on process descriptors (pidfd_open), delivered by the Qt event loop. A child
// of this program is reaped when it ends.
class PidfdProcessWatch final : public ProcessWatch {
public:
    [[nodiscard]] std::unique_ptr<Handle> watch(int process, std::function<void()> exited) override;
};

}  // namespace vostrel
