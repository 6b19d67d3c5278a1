#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/runtime/descriptor.hpp"

class QLocalServer;

namespace vostrel {

// One Vostrel per user. A second launch (the application menu, the `vostrel` command) hands
// its request to the running program, which brings its settings window forward, and ends; so
// there is never a second controller with a second engine. Which launch is the one is decided
// by a lock file beside the socket, taken before anything else starts and released by the
// kernel when its holder ends, however it ends. The socket lives in the per-user temporary
// directory (mode 0700) and only the user may connect.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socket, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket path in the per-user temporary directory, or empty when there is none.
    [[nodiscard]] static QString defaultSocket();

    // The lock file beside a socket.
    [[nodiscard]] static QString lockFile(const QString& socket);

    // Takes the lock without waiting: true when this process is the one Vostrel (or when there
    // is no temporary directory to hold a lock in), false when another holds it.
    [[nodiscard]] bool acquire();
    // True when the running Vostrel took the request to show itself, trying for up to `patience`
    // since it may still be starting; false when it did not answer in that time.
    [[nodiscard]] bool forward(std::chrono::milliseconds patience = std::chrono::seconds(10));
    // Takes the requests of later launches; `show` runs on the main thread for each. Only the
    // holder of the lock may call it: it replaces a socket that a dead holder left.
    bool listen(std::function<void()> show);
    // Stops taking requests and removes the socket; the lock is the kernel's to release.
    void close();

private:
    QString socket_;
    Descriptor lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> show_;
};

}  // namespace vostrel
