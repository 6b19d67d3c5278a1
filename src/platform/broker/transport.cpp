#include "platform/broker/transport.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace vostrel::broker {
namespace {

// Room for more descriptors than are ever sent, so that a peer sending several is seen.
constexpr std::size_t controlRoom = CMSG_SPACE(sizeof(int) * 8);

}  // namespace

bool sendBytes(int socket, std::span<const std::byte> bytes, int fd) {
    iovec part{const_cast<std::byte*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    for (;;) {
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        return sent == static_cast<ssize_t>(bytes.size());
    }
}

Received receiveRecord(int socket, Record& record, Descriptor* fd) {
    // One byte more than a record, so that a longer one shows as such and not as cut short.
    std::byte buffer[recordSize + 1];
    iovec part{buffer, sizeof buffer};
    alignas(cmsghdr) char control[controlRoom];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return Received::closed;

    // Every descriptor that came is owned here first, so none is left open on any way out.
    Descriptor first;
    int count = 0;
    bool other = false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            other = true;
            continue;
        }
        const std::size_t fds = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < fds; ++i) {
            int received = -1;
            std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof received);
            Descriptor owned(received);
            if (count++ == 0) first = std::move(owned);
        }
    }
    const bool cut = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
    if (cut || other || count > 1 || (count == 1 && !fd) ||
        got != static_cast<ssize_t>(recordSize))
        return Received::malformed;
    std::memcpy(record.data(), buffer, recordSize);
    if (fd) *fd = std::move(first);
    return Received::record;
}

}  // namespace vostrel::broker
