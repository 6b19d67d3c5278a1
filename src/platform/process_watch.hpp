#pragma once

#include <functional>
#include <memory>

namespace vostrel {

// Tells once, on the main thread, that a process has ended.
class ProcessWatch {
public:
    // Stops the watch when destroyed or cancelled; the callback then never runs. The handle
    // also reaches the watched process itself, and only it, however long ago it ended.
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
        // True while the process is stopped (by a signal or a tracer): it can answer nothing.
        // Looks from outside; the process is not woken.
        [[nodiscard]] virtual bool stopped() const = 0;
        // Lets a process stopped by a signal run again (SIGCONT); one held by a tracer stays.
        virtual void resume() = 0;
        // Ends the process at once (SIGKILL), stopped or not. The exit is told as usual.
        virtual void kill() = 0;
    };

    virtual ~ProcessWatch() = default;

    // Null when the process no longer exists (already ended and gone).
    [[nodiscard]] virtual std::unique_ptr<Handle> watch(int process,
                                                        std::function<void()> exited) = 0;
};

}  // namespace vostrel
