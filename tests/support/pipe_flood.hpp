#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace vostrel::testing {

// Another process of the user writes `lines` into the pipe over and over, as fast as the pipe
// takes them, until it has written `total` bytes or two seconds have passed, then exits 0.
// Returns its process number, or -1.
inline pid_t floodPipe(const std::filesystem::path& pipe, const std::string& lines,
                       std::size_t total) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Only async-signal-safe calls from here on.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ::_exit(1);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (std::size_t written = 0; written < total;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= 2) break;
        pollfd watched{fd, POLLOUT, 0};
        if (::poll(&watched, 1, 100) != 1) continue;
        const ssize_t n = ::write(fd, lines.data(), lines.size());
        if (n > 0) written += static_cast<std::size_t>(n);
    }
    ::_exit(0);
}

// The most memory the process has held resident so far, in bytes; 0 if unknown.
inline std::size_t peakResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

}  // namespace vostrel::testing
