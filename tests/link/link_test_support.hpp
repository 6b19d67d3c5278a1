#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>

#include "temporary_folder.hpp"
#include "waiting_scheduler.hpp"

namespace vostrel::testing {

// Descriptors this process holds open right now.
inline std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace vostrel::testing
