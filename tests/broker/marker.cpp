// A library that leaves a marker file wherever it is loaded: it must never be.
#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

__attribute__((constructor)) static void leaveMarker() {
    const char* path = std::getenv("VOSTREL_TEST_MARKER");
    if (!path) path = "/tmp/vostrel-broker-marker";
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd >= 0) {
        (void)!write(fd, "loaded\n", 7);
        close(fd);
    }
}
