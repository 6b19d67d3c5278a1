#pragma once

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vostrel::testing {

// A process's user and system time so far, in clock ticks, and its resident memory in KiB.
inline std::pair<unsigned long long, long> usage(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream words(line.substr(line.rfind(')') + 2));
    std::vector<std::string> w((std::istream_iterator<std::string>(words)),
                               std::istream_iterator<std::string>());
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long rssKb = -1;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) rssKb = std::stol(line.substr(6));
    return {std::stoull(w.at(11)) + std::stoull(w.at(12)), rssKb};
}

}  // namespace vostrel::testing
