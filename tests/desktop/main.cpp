#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// The udev tests need umockdev's shim loaded before everything else: the program starts itself
// again with it preloaded (as umockdev-wrapper would), so ctest and a plain run both work.
void preloadUmockdev(char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload && std::strstr(preload, "libumockdev-preload")) return;
    std::string value = "libumockdev-preload.so.0";
    if (preload && *preload) value += std::string(":") + preload;
    ::setenv("LD_PRELOAD", value.c_str(), 1);
    // A sanitizer runtime is then no longer first in line, which is fine here.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan += asan.empty() ? "verify_asan_link_order=0" : ":verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    // Without the shim the udev tests skip themselves; the rest still runs.
}

int main(int argc, char** argv) {
    preloadUmockdev(argv);
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
