// The end-to-end tests; started with VOSTREL_E2E_HOST set to a display, this program is a
// bare main program instead: it links up with an engine, prints the engine's process number
// and waits to be killed.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "engine_host.hpp"

namespace {

int host(const char* display) {
    vostrel::testing::EngineHost host;
    host.store(vostrel::Config{});
    if (!host.launch(display)) return 1;
    if (!host.waitFor(vostrel::EngineMessage::status(true, true))) return 1;
    std::printf("%d\n", static_cast<int>(host.engine()));
    std::fflush(stdout);
    for (;;) host.pump(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* display = std::getenv("VOSTREL_E2E_HOST")) return host(display);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
