#pragma once

#include "platform/broker/installed.hpp"
#include "platform/engine_launcher.hpp"

namespace vostrel {

// Starts "<bundle>/Contents/MacOS/<name>" (the name is the bundle's without ".app") in a
// session of its own, standard input from /dev/null, no descriptor inherited beyond the three
// standard ones. Where the input broker is installed beside the bundle, the broker is started
// instead with the same arguments, and it starts the engine. The completion runs before
// launch() returns.
class SpawnEngineLauncher final : public EngineLauncher {
public:
    // The installed broker for an engine bundle, if there is one.
    using FindBroker = std::function<std::optional<std::string>(const std::string& bundle)>;

    explicit SpawnEngineLauncher(FindBroker findBroker = broker::installedBroker)
        : findBroker_(std::move(findBroker)) {}

    void launch(const std::string& bundle, const std::vector<std::string>& arguments,
                Completion completion) override;

private:
    FindBroker findBroker_;
};

}  // namespace vostrel
