// Stands in for Vostrel Mouse beside a test copy of the broker: drops the group as the engine
// does, then writes what it was given and what the broker answers, one fact a line.
#include <dirent.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/broker/client.hpp"
#include "platform/broker/group.hpp"
#include "platform/broker/transport.hpp"

extern char** environ;

int main(int argc, char** argv) {
    const gid_t before = ::getegid();
    const bool dropped = vostrel::broker::dropGroup();
    std::printf("group-before=%u\ndropped=%d\ngroup-after=%u\n", before, dropped ? 1 : 0,
                ::getegid());
    std::printf("dumpable=%d\n", ::prctl(PR_GET_DUMPABLE));
    for (int i = 1; i < argc; ++i) std::printf("argument=%s\n", argv[i]);
    for (char** entry = environ; *entry; ++entry) std::printf("environment=%s\n", *entry);
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == own) continue;
            std::printf("descriptor=%s\n", entry->d_name);
        }
        ::closedir(folder);
    }
    auto link = vostrel::broker::linkFromArguments(std::vector<std::string>(argv, argv + argc));
    std::printf("linked=%d\n", link ? 1 : 0);
    // Asked to wait (this UUID), it waits for its end, which the broker's end brings.
    if (link && std::string(argv[argc - 1]) == "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF") {
        std::printf("ends-with-broker=%d\n", vostrel::broker::endWithParent() ? 1 : 0);
        std::printf("waiting\n");
        ::alarm(10);  // never for ever, should the broker's end not bring it
        std::fflush(stdout);
        for (;;) ::pause();
    }
    if (link) {
        const int socket = link.get();
        vostrel::broker::Client client(vostrel::Descriptor(::dup(socket)));
        const auto access = client.ask({vostrel::broker::Kind::access, 0});
        std::printf("access-answered=%d\n", access ? 1 : 0);
        const auto held = client.modifiers();
        std::printf("modifiers-answered=%d\n", held ? 1 : 0);
        // A path where a record belongs: the broker ends the link and sends nothing.
        const char path[] = "/dev/input/event0";
        (void)vostrel::broker::sendBytes(
            socket, {reinterpret_cast<const std::byte*>(path), sizeof path - 1});
        vostrel::broker::Record record{};
        vostrel::Descriptor fd;
        const auto received = vostrel::broker::receiveRecord(socket, record, &fd);
        std::printf("after-path=%s\n",
                    received == vostrel::broker::Received::closed ? "closed" : "answered");
    }
    std::fflush(stdout);
    return 7;
}
