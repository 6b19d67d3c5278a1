/*
 * Local stream sockets in two forms: SocketStream keeps a connection open, and askOnce() makes one
 * exchange and closes. Both use non-blocking descriptors from connectTo() and wait in poll()
 * against a deadline where they need an answer. After watch(), the event loop calls read(), which
 * collects bytes in buffer_ and lends it to the owner, who removes what it has used. Either
 * callback may close the stream, so the code looks at the descriptor again after calling out.
 */
#include "platform/wayland/socket_stream.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vostrel::wayland {
namespace {

Descriptor connectTo(const std::string& path, int& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its closing zero: where sun_path has 108 bytes, 107 characters are
    // the most. An empty path gets the same error.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = ENAMETOOLONG;
        return {};
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        error = errno;
        return {};
    }
    // A local connect completes or fails at once, unless the listener's backlog is full.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        error = errno;
        return {};
    }
    return fd;
}

// Works out the time left anew at each call, so repeated waits share one deadline. Less than a
// whole millisecond counts as expired. True can also mean an error or hang-up on the socket, which
// the caller's next send or recv then reveals.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd item{fd, events, 0};
    int ready;
    do ready = ::poll(&item, 1, static_cast<int>(left.count()));
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The socket may take only part of the bytes: if 4 of 10 go out, done is 4 and the next round
// offers the other 6. A full socket buffer leads to a wait for room.
bool sendAll(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would by
        // default end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == ENOTCONN) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

}  // namespace

SocketStream::SocketStream() = default;

SocketStream::~SocketStream() {
    close();
}

std::optional<std::string> SocketStream::connect(const std::string& path) {
    close();
    int error = 0;
    fd_ = connectTo(path, error);
    if (!fd_) return std::string(std::strerror(error));
    return std::nullopt;
}

// May block the caller for about 200 ms when the peer does not read. After false, part of the
// bytes may already have been sent.
bool SocketStream::send(const std::string& bytes) {
    if (!fd_) return false;
    return sendAll(fd_.get(), bytes,
                   std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
}

// Needs an open connection: without one the callbacks are stored but no notifier is made.
// connect() does not create one either, so watch() has to be called after each connect().
void SocketStream::watch(std::function<void(std::string&)> received, std::function<void()> ended) {
    received_ = std::move(received);
    ended_ = std::move(ended);
    if (!fd_) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { read(); });
}

void SocketStream::close() {
    // Closing may happen inside the notifier's own signal.
    if (notifier_) {
        // Switched off before the descriptor is closed, so it does not go on watching a number the
        // system may give to another file. Deletion waits for the event loop because the notifier
        // may be the one calling.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    fd_.reset();
    buffer_.clear();
}

// Reads until the socket is empty or ended, then calls the owner once with all of it. Bytes that
// came just before the end are thus delivered before ended.
void SocketStream::read() {
    char chunk[8192];
    bool end = false;
    for (;;) {
        const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        end = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // The owner may close (and so destroy this notifier's state) from either callback.
    auto ended = ended_;
    if (!buffer_.empty() && received_) received_(buffer_);
    // If the receiver has closed the stream itself, fd_ is empty and ended is not called.
    // Otherwise the stream is closed first, so ended finds it closed and may connect again.
    if (end && fd_) {
        close();
        if (ended) ended();
    }
}

// Blocks until exactly size bytes are there. On a timeout, an error or an early end the bytes read
// so far are dropped.
std::optional<std::string> SocketStream::receive(std::size_t size,
                                                 std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string bytes;
    char chunk[8192];
    while (fd_ && bytes.size() < size) {
        // Never asks for more than is missing, so whatever follows stays in the socket. For 10000
        // bytes the requests are at most 8192 and then, if that came whole, 1808.
        const ssize_t n = ::recv(fd_.get(), chunk, std::min(sizeof chunk, size - bytes.size()), 0);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(fd_.get(), POLLIN, deadline))
            continue;
        return std::nullopt;
    }
    return bytes;
}

// The answer has no length or end mark here; it is complete when the peer closes the connection.
// One deadline covers sending and receiving, and a partial answer is discarded when it passes.
std::optional<std::string> askOnce(const std::string& path, const std::string& request,
                                   std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int error = 0;
    Descriptor fd = connectTo(path, error);
    if (!fd) return std::nullopt;
    if (!sendAll(fd.get(), request, deadline)) return std::nullopt;
    std::string answer;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::recv(fd.get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            answer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return answer;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd.get(), POLLIN, deadline))
            continue;
        return std::nullopt;
    }
}

}  // namespace vostrel::wayland
