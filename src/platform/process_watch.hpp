#pragma once

#include <functional>
#include <memory>

namespace vostrel {

// Tells once, on the main thread, that a process has ended.
class ProcessWatch {
public:
    // Stops the watch when destroyed or cancelled; the callback then never runs.
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
    };

    virtual ~ProcessWatch() = default;

    // Null when the process no longer exists (already ended and gone).
    [[nodiscard]] virtual std::unique_ptr<Handle> watch(int process,
                                                        std::function<void()> exited) = 0;
};

}  // namespace vostrel
