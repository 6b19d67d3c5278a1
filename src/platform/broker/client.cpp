/*
 * Asks the broker for descriptors and modifier state over one socket, a request and its answer at
 * a time. openMouse, openUinput and modifiers go through ask, which drops the socket on the first
 * failure or mismatched answer, so later calls return nothing at once. linkFromArguments finds
 * that socket among the engine's arguments.
 */
#include "platform/broker/client.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "platform/broker/transport.hpp"

namespace vostrel::broker {

// "/dev/input/event0" and "/dev/input/event1023" pass; "event07" and "event1024" in that folder do
// not. At most four digits are read, so the number cannot overflow.
std::optional<std::uint32_t> eventNodeNumber(std::string_view devnode) {
    constexpr std::string_view prefix = "/dev/input/event";
    if (!devnode.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = devnode.substr(prefix.size());
    if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    std::uint32_t number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    if (number >= eventNodeLimit) return std::nullopt;
    return number;
}

Descriptor linkFromArguments(const std::vector<std::string>& arguments) {
    constexpr std::string_view option = "--broker=";
    for (const auto& argument : arguments) {
        if (argument == "--vostrel") break;
        if (!argument.starts_with(option)) continue;
        const std::string_view digits = std::string_view(argument).substr(option.size());
        // The length limit also keeps std::stoi from throwing, since four digits fit an int. A
        // malformed value ends the search; no later argument is tried.
        if (digits.empty() || digits.size() > 4 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
        const int fd = std::stoi(std::string(digits));
        struct stat status {};
        int type = 0;
        socklen_t length = sizeof type;
        if (fd <= 2 || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) ||
            ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET ||
            ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            return {};
        return Descriptor(fd);
    }
    return {};
}

std::optional<Answer> Client::ask(const Request& request, Descriptor* fd) {
    // Held across send and receive, so that two threads cannot take each other's answers.
    std::lock_guard lock(mutex_);
    if (!socket_) return std::nullopt;
    Record record{};
    Descriptor received;
    if (!sendRecord(socket_.get(), encode(request)) ||
        receiveRecord(socket_.get(), record, &received) != Received::record) {
        socket_.reset();
        return std::nullopt;
    }
    auto answer = readAnswer(record);
    // An answer to another question, or a descriptor where none belongs, ends the link too.
    const bool carries = answer && answer->status == Status::ok &&
                         (request.kind == Kind::mouse || request.kind == Kind::uinput);
    if (!answer || answer->kind != request.kind || carries != static_cast<bool>(received)) {
        socket_.reset();
        return std::nullopt;
    }
    if (fd) *fd = std::move(received);
    return answer;
}

// A refusal leaves fd empty just as a broken link does, so the caller cannot tell them apart here.
Descriptor Client::openMouse(std::string_view devnode) {
    const auto number = eventNodeNumber(devnode);
    if (!number) return {};
    Descriptor fd;
    (void)ask({Kind::mouse, *number}, &fd);
    return fd;
}

Descriptor Client::openUinput() {
    Descriptor fd;
    (void)ask({Kind::uinput, 0}, &fd);
    return fd;
}

// The broker answers an inactive session with zero bits, so 0 does not prove that no key is down;
// none means a broken link.
std::optional<std::uint64_t> Client::modifiers() {
    const auto answer = ask({Kind::modifiers, 0});
    if (!answer) return std::nullopt;
    return flagsOf(answer->bits);
}

}  // namespace vostrel::broker
