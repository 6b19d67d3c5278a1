/*
 * Adapts a MouseLink to the link interface the engine uses. The opener turns a failed open into
 * null and otherwise moves the link into a wrapper, which owns it from then on and forwards both
 * directions to it.
 */
#include "engine/engine_link.hpp"

#include <utility>

#include "link/mouse_link.hpp"

namespace vostrel {

namespace {

class PipeLink final : public EngineLink {
public:
    explicit PipeLink(std::unique_ptr<MouseLink> link) : link_(std::move(link)) {}

    // A second call would replace the first handler.
    void setReceived(Received received) override { link_->onMessage = std::move(received); }
    void send(const EngineMessage& message) override { link_->send(message); }

private:
    std::unique_ptr<MouseLink> link_;
};

}  // namespace

LinkOpener pipeLinkOpener(Scheduler& scheduler) {
    return [&scheduler](const std::filesystem::path& folder) -> std::unique_ptr<EngineLink> {
        auto opened = MouseLink::open(folder, false, scheduler);
        if (!opened) return nullptr;
        return std::make_unique<PipeLink>(std::move(opened).value());
    };
}

}  // namespace vostrel
