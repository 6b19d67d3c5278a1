// Rule resolution as the engine runs it on every press, and the configuration's encoding.
#include <string>

#include <benchmark/benchmark.h>

#include "model/config.hpp"
#include "model/json.hpp"

namespace {

using vostrel::Action;
using vostrel::Chord;
using vostrel::Config;
using vostrel::Profile;
using vostrel::Trigger;

// The largest profile count, every application overriding some of button 4's interactions.
Config busyConfig() {
    Config config;
    // at() throws on a missing key, so this relies on a default-constructed Config already holding
    // the "*" profile.
    auto& global = config.profiles.at("*").rules;
    for (Trigger trigger : vostrel::tapTriggers) {
        global[vostrel::ruleKey(4, trigger)] = Action::preset("Back");
        global[vostrel::ruleKey(3, trigger)] = Action::keys({Chord{50, Chord::command, "⌘`"}});
    }
    for (int i = 0; i < 255; ++i) {
        Profile profile{"Application " + std::to_string(i), {}};
        // Button 4 has rules both here and in "*", while button 3 has them only in "*" and button
        // 5 only here.
        profile.rules["4/Double click"] = Action::native();
        profile.rules["4/Long press"] = Action::disabled();
        profile.rules["5/Single click"] = Action::preset("Copy");
        // The number makes each key distinct, so no emplace meets an existing entry and drops its
        // profile.
        config.profiles.emplace("org.example.application" + std::to_string(i), std::move(profile));
    }
    return config;
}

void BM_RulesForAnApplication(benchmark::State& state) {
    const Config config = busyConfig();
    for (auto _ : state) {
        // Application 128 is among the 0 to 254 added above, and button 4 has rules in its profile
        // and in "*".
        benchmark::DoNotOptimize(config.rules("org.example.application128", 4));
    }
}
BENCHMARK(BM_RulesForAnApplication);

void BM_RulesOfAnUnmappedButton(benchmark::State& state) {
    const Config config = busyConfig();
    // No profile has this key and none has a rule for button 9, so this times a lookup that finds
    // nothing.
    for (auto _ : state) benchmark::DoNotOptimize(config.rules("org.unknown", 9));
}
BENCHMARK(BM_RulesOfAnUnmappedButton);

void BM_EncodeCompact(benchmark::State& state) {
    const Config config = busyConfig();
    for (auto _ : state) benchmark::DoNotOptimize(vostrel::encode(config));
}
BENCHMARK(BM_EncodeCompact);

void BM_EncodeIndented(benchmark::State& state) {
    const Config config = busyConfig();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vostrel::encode(config, vostrel::JsonLayout::indented));
    }
}
BENCHMARK(BM_EncodeIndented);

void BM_DecodeBusy(benchmark::State& state) {
    // Encoded once, before the loop, so the timing covers decoding alone.
    const std::string bytes = vostrel::encode(busyConfig()).value();
    for (auto _ : state) benchmark::DoNotOptimize(vostrel::decodeConfig(bytes));
    // Iterations times the document's size gives the total bytes, from which the library reports a
    // throughput; set after the loop, when the iteration count is complete.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeBusy);

}  // namespace

BENCHMARK_MAIN();
