#pragma once

#include <functional>
#include <memory>

class QCoreApplication;
class QObject;

namespace vostrel {

class Controller;

// Turns SIGTERM, SIGINT and SIGHUP into one call of `quit` on the main thread (through a
// socket pair and a notifier, since a signal handler may do almost nothing). Create on the
// main thread; the handlers stay in place while the returned object lives.
[[nodiscard]] std::unique_ptr<QObject> watchTerminationSignals(std::function<void()> quit);

// The program's quit path, for every way of quitting: the signals above quit the event loop,
// and leaving the event loop (quit command, signal, session end) runs the main
// program's shut-down before the application object goes away.
[[nodiscard]] std::unique_ptr<QObject> installTermination(QCoreApplication& application,
                                                          Controller& controller);

}  // namespace vostrel
