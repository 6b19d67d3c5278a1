#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/engine_link.hpp"

namespace vostrel::testing {

// The main program's end of the link as the test sees it: what the engine sent, and a way to
// deliver messages to it.
struct LinkPeer {
    std::vector<EngineMessage> sent;
    EngineLink::Received received;
    std::optional<std::filesystem::path> folder;
    int opens = 0;
    bool refuse = false;

    void deliver(const EngineMessage& message) {
        if (received) received(message);
    }

    LinkOpener opener() {
        return [this](const std::filesystem::path& path) -> std::unique_ptr<EngineLink> {
            ++opens;
            folder = path;
            if (refuse) return nullptr;
            return std::make_unique<Side>(*this);
        };
    }

private:
    class Side final : public EngineLink {
    public:
        explicit Side(LinkPeer& peer) : peer_(peer) {}
        ~Side() override { peer_.received = nullptr; }
        void setReceived(Received received) override { peer_.received = std::move(received); }
        void send(const EngineMessage& message) override { peer_.sent.push_back(message); }

    private:
        LinkPeer& peer_;
    };
};

}  // namespace vostrel::testing
