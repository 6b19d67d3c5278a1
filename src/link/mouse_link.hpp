#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "link/engine_message.hpp"
#include "model/result.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

// One side of the link between the main program (the host) and the engine: two FIFOs in a
// private folder, "control" from the main program to the engine and "status" back, one JSON
// message per line. No handshake, acknowledgement or reconnection.
class MouseLink {
public:
    static constexpr std::string_view controlName = "control";
    static constexpr std::string_view statusName = "status";
    // At most this many bytes are taken per read.
    static constexpr std::size_t readLimit = 8192;
    // The description of every failure to open a link (EIO); the location names the pipe.
    static constexpr std::string_view failureDescription = "Input/output error.";

    using Received = std::function<void(const EngineMessage&)>;

    // Opens one side over the pipes in `folder`. The host (`host` true, the main program)
    // first creates each FIFO with mode 0600; the other side only opens them. Fails, with
    // nothing left open, when a pipe cannot be made or opened, or is not a FIFO of this user.
    // Call on the main thread; `scheduler` must outlive the link and receives a post for each
    // chunk read.
    [[nodiscard]] static Result<std::unique_ptr<MouseLink>> open(std::filesystem::path folder,
                                                                 bool host, Scheduler& scheduler);

    // Stops reading and closes both pipes; a released link receives nothing more.
    ~MouseLink();
    MouseLink(const MouseLink&) = delete;
    MouseLink& operator=(const MouseLink&) = delete;

    // Set once by the owner, right after opening. Runs on the main thread for every decoded
    // message, in arrival order; it may release the link, and then nothing more is delivered.
    Received onMessage;

    // Writes the message as one line with a single non-blocking write. A message the pipe cannot
    // take (peer gone, pipe full) is dropped silently; this never blocks and never raises SIGPIPE.
    void send(const EngineMessage& message);

    // Host side only: sends stop, stops reading, removes both pipes and the folder. Messages
    // sent afterwards are dropped.
    void closeHost();

    [[nodiscard]] const std::filesystem::path& folder() const;
    [[nodiscard]] bool host() const;

    struct Core;

private:
    explicit MouseLink(std::shared_ptr<Core> core);

    std::shared_ptr<Core> core_;
};

}  // namespace vostrel
