#pragma once

#include "platform/engine_launcher.hpp"

namespace vostrel {

// Starts "<bundle>/Contents/MacOS/<name>" (the name is the bundle's without ".app") in a
// session of its own, standard input from /dev/null, no descriptor inherited beyond the three
// standard ones. The completion runs before launch() returns.
class SpawnEngineLauncher final : public EngineLauncher {
public:
    void launch(const std::string& bundle, const std::vector<std::string>& arguments,
                Completion completion) override;
};

}  // namespace vostrel
