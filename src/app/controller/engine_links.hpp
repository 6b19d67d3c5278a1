#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/engine_message.hpp"
#include "model/result.hpp"

namespace vostrel {

// The host side of one open link to an engine.
class HostLink {
public:
    virtual ~HostLink() = default;

    // Dropped silently when the pipe cannot take it.
    virtual void send(const EngineMessage& message) = 0;
    // Sends stop, stops reading and removes both pipes and the folder.
    virtual void closeHost() = 0;
    [[nodiscard]] virtual std::string folder() const = 0;
};

// Makes the link for each engine start: a fresh UUID-named folder (mode 0700) in the per-user
// temporary directory, its two pipes, and the host side open on them.
class EngineLinks {
public:
    using Received = std::function<void(const EngineMessage&)>;

    struct Opened {
        std::unique_ptr<HostLink> link;
        // The folder's name, the UUID text the engine is given.
        std::string name;
    };

    virtual ~EngineLinks() = default;

    // `received` runs on the main thread for each message from the engine. On failure nothing
    // is left behind.
    [[nodiscard]] virtual Result<Opened> open(Received received) = 0;
};

}  // namespace vostrel
