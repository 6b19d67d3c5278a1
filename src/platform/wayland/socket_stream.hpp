#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/descriptor.hpp"

class QSocketNotifier;

namespace vostrel::wayland {

// One connected local stream socket read on the Qt event loop: what arrives is appended to a
// buffer the owner consumes; the end of the stream or an error is told once.
class SocketStream {
public:
    SocketStream();
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Connects without waiting. Nothing on success, else why not, in one sentence's words
    // (the system's description of the error).
    [[nodiscard]] std::optional<std::string> connect(const std::string& path);
    // Sends all of it or nothing useful: false when the peer does not take it at once.
    [[nodiscard]] bool send(const std::string& bytes);
    // Starts reading; `received` runs with the buffer after each read, `ended` once.
    void watch(std::function<void(std::string& buffer)> received, std::function<void()> ended);
    // Reads exactly `size` bytes before anything is watched, waiting at most `limit`.
    [[nodiscard]] std::optional<std::string> receive(std::size_t size,
                                                     std::chrono::milliseconds limit);
    void close();
    [[nodiscard]] bool open() const { return static_cast<bool>(fd_); }

private:
    void read();

    Descriptor fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::string buffer_;
    std::function<void(std::string&)> received_;
    std::function<void()> ended_;
};

// One request on a fresh connection: connect, send, read to the end of the stream, close;
// never longer than `limit` in all. Nothing when any step fails or time runs out.
[[nodiscard]] std::optional<std::string> askOnce(const std::string& path,
                                                 const std::string& request,
                                                 std::chrono::milliseconds limit);

}  // namespace vostrel::wayland
