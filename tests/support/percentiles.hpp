#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vostrel::testing {

// The median and the 99th percentile of a latency benchmark's samples (at least one).
struct Percentiles {
    double p50, p99;
};

inline Percentiles percentiles(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[static_cast<std::size_t>(q * (us.size() - 1))]; };
    return {at(0.5), at(0.99)};
}

}  // namespace vostrel::testing
