#include "platform/evdev/evdev_input_trust.hpp"

#include "platform/evdev/access.hpp"

namespace vostrel::evdev {

bool EvdevInputTrust::trusted() const {
    // While another session is in front, nothing of the devices is touched.
    const bool trusted = inFront_() && !accessProblem(access_.facts());
    if (trusted) sink_.prepare();
    return trusted;
}

}  // namespace vostrel::evdev
