#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "link/engine_message.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

// The engine's side of the link to the main program, as the engine uses it.
class EngineLink {
public:
    using Received = std::function<void(const EngineMessage& message)>;

    virtual ~EngineLink() = default;

    // Set once, right after opening; runs on the main thread for each message received.
    virtual void setReceived(Received received) = 0;
    // Sends one message; a message that cannot be sent is dropped silently.
    virtual void send(const EngineMessage& message) = 0;
};

// Opens the engine's side over the pipes in a link folder; null when it cannot be opened.
using LinkOpener = std::function<std::unique_ptr<EngineLink>(const std::filesystem::path& folder)>;

// The opener over the named pipes of MouseLink. The scheduler must outlive every link opened.
[[nodiscard]] LinkOpener pipeLinkOpener(Scheduler& scheduler);

}  // namespace vostrel
