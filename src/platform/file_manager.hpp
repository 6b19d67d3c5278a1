#pragma once

#include <string>

namespace vostrel {

// Shows a file selected in the desktop's file manager.
class FileManager {
public:
    virtual ~FileManager() = default;
    virtual void reveal(const std::string& path) = 0;
};

}  // namespace vostrel
