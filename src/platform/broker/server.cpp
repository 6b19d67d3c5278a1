/*
 * Serves the engine's requests one by one: serve waits on the socket and the session watch, reads
 * a record, has answer consult Devices, and sends the result with its descriptor, if there is one.
 * A closed link, a malformed record or a failed send ends the loop.
 */
#include "platform/broker/server.hpp"

#include "platform/broker/transport.hpp"

#include <poll.h>

#include <cerrno>

namespace vostrel::broker {

Answer answer(const Request& request, Devices& devices, Descriptor& fd) {
    Answer answer{request.kind, Status::ok, 0, 0};
    switch (request.kind) {
        case Kind::mouse:
        case Kind::uinput:
            if (!devices.active()) {
                answer.status = Status::inactive;
                break;
            }
            if (request.kind == Kind::mouse) {
                fd = devices.openMouse(request.argument, answer.status);
            } else {
                fd = devices.openUinput();
                answer.status = fd ? Status::ok : Status::failed;
            }
            // A descriptor goes only with ok, and ok only with a descriptor.
            if (!fd && answer.status == Status::ok) answer.status = Status::failed;
            if (answer.status != Status::ok) fd.reset();
            break;
        case Kind::modifiers:
            answer.bits = devices.active() ? devices.modifiers() : 0;
            break;
        case Kind::access:
            answer = devices.access();
            // Set here whatever the device's answer holds, because the client drops the link when
            // the kind differs from its request.
            answer.kind = Kind::access;
            answer.status = Status::ok;
            break;
    }
    return answer;
}

Ended serve(int socket, Devices& devices) {
    for (;;) {
        // poll ignores a negative descriptor, so without a watch the loop waits on the socket
        // alone.
        pollfd fds[2] = {{socket, POLLIN, 0}, {devices.watch(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return Ended::peerGone;
        }
        // Handled before the request, so a session change already reported counts for the answer
        // that follows.
        if (fds[1].revents & POLLIN) devices.watched();
        // Other events than POLLIN go on too, so a hangup reaches receiveRecord instead of waking
        // poll again and again.
        if (fds[0].revents == 0) continue;
        Record record{};
        switch (receiveRecord(socket, record)) {
            case Received::closed:
                return Ended::peerGone;
            case Received::malformed:
                return Ended::malformed;
            case Received::record:
                break;
        }
        const auto request = readRequest(record);
        if (!request) return Ended::malformed;
        Descriptor fd;
        const Answer reply = answer(*request, devices, fd);
        if (!sendRecord(socket, encode(reply), fd.get())) return Ended::sendFailed;
    }
}

}  // namespace vostrel::broker
