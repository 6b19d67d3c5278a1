#include "app/controller/mouse_link_hosts.hpp"

#include "link/mouse_link.hpp"
#include "platform/runtime/link_folder.hpp"
#include "platform/runtime/temporary_directory.hpp"

namespace vostrel {

namespace {

class PipeHostLink final : public HostLink {
public:
    explicit PipeHostLink(std::unique_ptr<MouseLink> link) : link_(std::move(link)) {}

    void send(const EngineMessage& message) override { link_->send(message); }
    void closeHost() override { link_->closeHost(); }
    [[nodiscard]] std::string folder() const override { return link_->folder().string(); }

private:
    std::unique_ptr<MouseLink> link_;
};

}  // namespace

Result<EngineLinks::Opened> MouseLinkHosts::open(Received received) {
    auto parent = temporaryDirectory();
    if (!parent) return parent.error();
    auto folder = createLinkFolder(parent.value());
    if (!folder) return folder.error();
    auto link = MouseLink::open(folder.value().path, true, scheduler_);
    if (!link) return link.error();
    link.value()->onMessage = std::move(received);
    return Opened{std::make_unique<PipeHostLink>(std::move(link).value()),
                  folder.value().uuid.text()};
}

}  // namespace vostrel
