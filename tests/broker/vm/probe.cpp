// Stands in for Vostrel Mouse beside the broker in the logind guest: drops the group as the
// engine does, then takes commands on its standard input, one a line, and answers each on one
// line of its standard output:
//   mouse N     ask for /dev/input/eventN; "granted", "refused", "inactive", "failed" or "ended"
//   grab        take the last mouse granted over (EVIOCGRAB): "grabbed" or "not grabbed"
//   read        whether the last mouse granted still reads: "reads", "revoked" or "quiet"
//   uinput      ask for /dev/uinput
//   pid         its process number
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/broker/client.hpp"
#include "platform/broker/group.hpp"

namespace {

const char* statusName(vostrel::broker::Status status) {
    switch (status) {
        case vostrel::broker::Status::ok:
            return "granted";
        case vostrel::broker::Status::refused:
            return "refused";
        case vostrel::broker::Status::failed:
            return "failed";
        case vostrel::broker::Status::inactive:
            return "inactive";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (!vostrel::broker::dropGroup()) return 1;
    vostrel::broker::Client client(
        vostrel::broker::linkFromArguments(std::vector<std::string>(argv, argv + argc)));
    vostrel::Descriptor mouse;
    for (std::string line; std::getline(std::cin, line);) {
        std::string answer;
        if (line.starts_with("mouse ") || line == "uinput") {
            vostrel::Descriptor fd;
            const bool isMouse = line != "uinput";
            const auto got = client.ask(
                {isMouse ? vostrel::broker::Kind::mouse : vostrel::broker::Kind::uinput,
                 isMouse ? static_cast<std::uint32_t>(std::stoul(line.substr(6))) : 0u},
                &fd);
            answer = got ? statusName(got->status) : "ended";
            if (isMouse && fd) mouse = std::move(fd);
        } else if (line == "grab") {
            answer = mouse && ioctl(mouse.get(), EVIOCGRAB, 1) == 0 ? "grabbed" : "not grabbed";
        } else if (line == "read") {
            pollfd ready{mouse.get(), POLLIN, 0};
            input_event event{};
            if (::poll(&ready, 1, 1500) <= 0) {
                answer = "quiet";
            } else {
                const ssize_t n = ::read(mouse.get(), &event, sizeof event);
                answer = n == static_cast<ssize_t>(sizeof event) ? "reads"
                         : (n < 0 && errno == ENODEV)             ? "revoked"
                                                                  : "quiet";
                while (::read(mouse.get(), &event, sizeof event) > 0) {
                }
            }
        } else if (line == "pid") {
            answer = std::to_string(::getpid());
        } else {
            answer = "unknown";
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
