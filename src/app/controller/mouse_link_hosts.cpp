/*
 * Opens the host end of a link in a fresh folder and hands it out as a HostLink. The steps build
 * on each other, and the first that fails returns its error: find the temporary directory, create
 * the folder, open the pipes in it. The wrapper then owns the MouseLink and shares the folder's
 * lock, so the lock is held at least as long as the wrapper exists.
 */
#include "app/controller/mouse_link_hosts.hpp"

#include "link/mouse_link.hpp"
#include "platform/runtime/link_folder.hpp"
#include "platform/runtime/temporary_directory.hpp"

namespace vostrel {

namespace {

class PipeHostLink final : public HostLink {
public:
    PipeHostLink(std::unique_ptr<MouseLink> link, std::shared_ptr<const Descriptor> lock)
        : link_(std::move(link)), lock_(std::move(lock)) {}

    void send(const EngineMessage& message) override { link_->send(message); }
    void closeHost() override { link_->closeHost(); }
    [[nodiscard]] std::string folder() const override { return link_->folder().string(); }

private:
    std::unique_ptr<MouseLink> link_;
    // Tells a later main program that this folder is not abandoned.
    std::shared_ptr<const Descriptor> lock_;
};

}  // namespace

Result<EngineLinks::Opened> MouseLinkHosts::open(Received received) {
    auto parent = temporaryDirectory();
    if (!parent) return parent.error();
    // What main programs that did not end cleanly left behind.
    removeAbandonedLinkFolders(parent.value());
    auto folder = createLinkFolder(parent.value());
    if (!folder) return folder.error();
    auto link = MouseLink::open(folder.value().path, true, scheduler_);
    if (!link) return link.error();
    // Set before the link is handed out, so the caller never gets one without its receiver.
    link.value()->onMessage = std::move(received);
    return Opened{std::make_unique<PipeHostLink>(std::move(link).value(), folder.value().lock),
                  folder.value().uuid.text()};
}

}  // namespace vostrel
