/*
 * Measures the link in stages, from converting single messages to a whole trip between two ends.
 * Encoding, decoding and splitting run on prepared data without any link. The last benchmark opens
 * a host and an engine on one temporary folder and counts arrivals in the engine's callback.
 * Received messages reach that callback as tasks posted to a scheduler whose queue the benchmark
 * thread drains, so sender, callback and counter share one thread.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "link/engine_message.hpp"
#include "link/line_splitter.hpp"
#include "link/mouse_link.hpp"

namespace vostrel {
namespace {

const EngineMessage samples[] = {
    EngineMessage::check(),
    EngineMessage::status(true, false),
    EngineMessage::button(4, true),
    EngineMessage::error("Too many shortcuts queued."),
};

void encodeMessages(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& message : samples) benchmark::DoNotOptimize(encode(message));
    }
    // Counts messages rather than passes: with four samples, 1000 iterations are reported as 4000
    // items.
    state.SetItemsProcessed(state.iterations() * std::size(samples));
}
BENCHMARK(encodeMessages);

void decodeMessages(benchmark::State& state) {
    std::vector<std::string> lines;
    // Encoding happens before the loop, so only decoding is timed.
    for (const auto& message : samples) lines.push_back(encode(message).value());
    for (auto _ : state) {
        for (const auto& line : lines) benchmark::DoNotOptimize(decodeEngineMessage(line));
    }
    state.SetItemsProcessed(state.iterations() * std::size(samples));
}
BENCHMARK(decodeMessages);

void splitChunk(benchmark::State& state) {
    std::string chunk;
    while (chunk.size() + 64 < LineSplitter::limit) chunk += encode(samples[2]).value() + "\n";
    // One splitter serves every iteration. The chunk ends in a line end, so no unfinished line is
    // carried from one feed into the next.
    LineSplitter splitter;
    for (auto _ : state) benchmark::DoNotOptimize(splitter.feed(chunk));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(splitChunk);

// Runs posted tasks on the benchmark's thread as soon as it asks for them.
class WaitingScheduler final : public Scheduler {
public:
    void post(Task task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }
    // Drops the task and returns an empty timer: nothing delayed ever runs under this scheduler.
    Timer after(Duration, Task) override { return {}; }
    [[nodiscard]] TimePoint now() const override { return Clock::now(); }
    void runOne() {
        Task task;
        {
            std::unique_lock lock(mutex_);
            // The predicate covers a task posted before the wait began, and spurious wake-ups.
            ready_.wait(lock, [&] { return !tasks_.empty(); });
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs after the lock's scope has ended: a task that posts another would otherwise
        // deadlock on the mutex, and other threads can post meanwhile.
        task();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Task> tasks_;
};

// One message from send on one side to the callback on the other: write, the reading
// thread's wake-up and read, the post, decoding.
void sendToReceive(benchmark::State& state) {
    // mkdtemp replaces the six X's in place, so afterwards this string is the folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "link-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Declared before both links, so it is destroyed after them.
    WaitingScheduler scheduler;
    auto host = MouseLink::open(pattern, true, scheduler);
    auto engine = MouseLink::open(pattern, false, scheduler);
    if (!host || !engine) {
        state.SkipWithError("link did not open");
        return;
    }
    std::size_t received = 0;
    engine.value()->onMessage = [&](const EngineMessage&) { ++received; };
    for (auto _ : state) {
        // Tasks that deliver no message leave the counter alone, so the loop keeps running tasks
        // until this message has arrived.
        const std::size_t before = received;
        host.value()->send(EngineMessage::visible(true));
        while (received == before) scheduler.runOne();
    }
    host.value()->closeHost();
}
// The benchmark thread sleeps while it waits, and its CPU time would leave that out.
BENCHMARK(sendToReceive)->UseRealTime();

}  // namespace
}  // namespace vostrel

BENCHMARK_MAIN();
