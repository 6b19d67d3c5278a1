#pragma once

#include <sys/types.h>

#include <filesystem>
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

// CPU time a process's threads have run so far, in nanoseconds: the scheduler's own count,
// which ticks of 10 ms are too coarse to replace for a few presses.
inline unsigned long long cpuNanoseconds(pid_t pid) {
    unsigned long long total = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ran = 0;
        if (schedstat >> ran) total += ran;
    }
    return total;
}

// Processes whose command line starts with the engine's arguments for `parent`.
inline std::vector<pid_t> engines(pid_t parent) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        // A process may end while it is read.
        std::string line;
        try {
            std::ifstream file(entry.path() / "cmdline", std::ios::binary);
            line.assign(std::istreambuf_iterator<char>(file), {});
        } catch (const std::ios_base::failure&) {
            continue;
        }
        std::vector<std::string> words;
        for (size_t start = 0, end; start < line.size(); start = end + 1) {
            end = line.find('\0', start);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(start, end - start));
        }
        if (words.size() == 4 && words[1] == "--vostrel" && words[2] == std::to_string(parent))
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

}  // namespace vostrel::testing
