#pragma once

#include <string_view>

#include "platform/process_watch.hpp"

namespace vostrel {

// Whether a line of /proc/<pid>/stat shows a process stopped by a signal ('T') or a tracer ('t').
[[nodiscard]] bool stoppedState(std::string_view stat);

// Exit watches on process descriptors (pidfd_open), delivered by the Qt event loop. A child
// of this program is reaped when it ends. The state is read from /proc; the kill goes through
// the descriptor, so it never reaches a process that took over the number.
class PidfdProcessWatch final : public ProcessWatch {
public:
    [[nodiscard]] std::unique_ptr<Handle> watch(int process, std::function<void()> exited) override;
};

}  // namespace vostrel
