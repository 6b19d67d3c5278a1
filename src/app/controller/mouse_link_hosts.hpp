#pragma once

#include "app/controller/engine_links.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

// Links over named pipes in the per-user temporary directory.
class MouseLinkHosts final : public EngineLinks {
public:
    // `scheduler` must outlive every link opened.
    explicit MouseLinkHosts(Scheduler& scheduler) : scheduler_(scheduler) {}

    [[nodiscard]] Result<Opened> open(Received received) override;

private:
    Scheduler& scheduler_;
};

}  // namespace vostrel
