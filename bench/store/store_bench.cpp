// Reading a stored configuration against the bare JSON parse of the same bytes, and refusing
// a broken one of the same size.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "model/json.hpp"
#include "model/store.hpp"

namespace {

using vostrel::Action;
using vostrel::Chord;
using vostrel::Config;
using vostrel::Profile;

// A valid configuration just under the store's size limit: many profiles, each button's four
// interactions bound to sixteen-chord sequences.
std::string largeConfig() {
    const std::vector<std::string> triggers = {"Single click", "Double click", "Long press",
                                               "Click and hold"};
    // Sixteen chords with the key codes 0 to 15 and labels running from ⌘A to ⌘P; every rule
    // shares this one sequence.
    std::vector<Chord> chords;
    for (std::uint16_t code = 0; code < 16; ++code)
        chords.push_back(Chord{code, 0x100000, "\u2318" + std::string(1, char('A' + code))});
    const Action sequence = Action::keys(chords);

    Config config;
    std::string bytes;
    for (int profile = 0; profile < 255; ++profile) {
        Profile p{"Application " + std::to_string(profile), {}};
        for (int button = 3; button < 255; ++button) {
            for (const auto& trigger : triggers)
                p.rules.emplace(std::to_string(button) + "/" + trigger, sequence);
            // Checked after each button's four triggers, so a profile stops at exactly 40 rules:
            // ten buttons, 3 to 12.
            if (p.rules.size() >= 40) break;
        }
        config.profiles.emplace("org.example.app" + std::to_string(profile), std::move(p));
        // The whole configuration is encoded again after each added profile, and the last text
        // that fits is kept. The profile that goes over the limit ends the loop without replacing
        // it, so the result can fall short of the limit by up to one profile.
        auto encoded = vostrel::encode(config);
        if (!encoded || encoded.value().size() > vostrel::Store::maxBytes) break;
        bytes = std::move(encoded).value();
    }
    return bytes;
}

// Built on the first call and reused after that. The benchmarks call it to pass the argument,
// before their loops start, so the slow construction is never timed.
const std::string& large() {
    static const std::string bytes = largeConfig();
    return bytes;
}

// Nearly two million bytes of distinct rules whose values are not actions: refused.
std::string brokenConfig() {
    std::string bytes =
        R"({"version":3,"enabled":true,"setup":false,"dock":true,"sides":[3,4],"duration":0.55,)"
        R"("interval":0.28,"profiles":{"*":{"name":"A","rules":{)";
    // Closes, from the inside out, the rules, the "*" profile, the profiles and the document.
    const std::string end = "}}}}";
    for (int rule = 0;; ++rule) {
        // Only the first member goes without a leading comma, giving "0":0,"1":0 and so on. The
        // growing number keeps the names distinct.
        std::string member = (rule == 0 ? "\"" : ",\"") + std::to_string(rule) + "\":0";
        // Counts the closing braces too, so the finished document is never larger than the store's
        // limit.
        if (bytes.size() + member.size() + end.size() > vostrel::Store::maxBytes) break;
        bytes += member;
    }
    return bytes + end;
}

const std::string& broken() {
    static const std::string bytes = brokenConfig();
    return bytes;
}

const std::string& small() {
    static const std::string bytes = vostrel::encode(Config{}).value();
    return bytes;
}

void readStore(benchmark::State& state, const std::string& bytes) {
    // Checked once before timing: a refused document would otherwise be reported as a fast read.
    if (!vostrel::Store::read(bytes)) {
        state.SkipWithError("configuration refused");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(vostrel::Store::read(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The baseline for readStore: the same bytes and the same counters, but no configuration is built
// from the parsed document.
void parseOnly(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_StoreReadDefault(benchmark::State& state) {
    readStore(state, small());
}
void BM_JsonParseDefault(benchmark::State& state) {
    parseOnly(state, small());
}
void BM_StoreReadLarge(benchmark::State& state) {
    readStore(state, large());
}
void BM_JsonParseLarge(benchmark::State& state) {
    parseOnly(state, large());
}
// Refusing costs about what reading a valid document of the same size costs.
void BM_StoreRefuseLarge(benchmark::State& state) {
    // The reverse of readStore's check: the numbers mean something only if the document is
    // refused.
    if (vostrel::Store::read(broken())) {
        state.SkipWithError("configuration accepted");
        return;
    }
    // After the first call broken() only returns a reference to the finished string, so calling it
    // inside the loop adds next to nothing.
    for (auto _ : state) benchmark::DoNotOptimize(vostrel::Store::read(broken()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * broken().size()));
    state.counters["bytes"] = static_cast<double>(broken().size());
}

BENCHMARK(BM_StoreReadDefault);
BENCHMARK(BM_JsonParseDefault);
// The large documents are reported in milliseconds; the default ones keep the library's
// nanoseconds.
BENCHMARK(BM_StoreReadLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParseLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreRefuseLarge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
