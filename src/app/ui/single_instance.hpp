#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace vostrel {

// One Vostrel per user. A second launch (the application menu, the `vostrel` command) hands
// its request to the running program, which brings its settings window forward, and ends; so
// there is never a second controller with a second engine. The socket lives in the per-user
// temporary directory (mode 0700) and only the user may connect.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socket, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket path in the per-user temporary directory, or empty when there is none.
    [[nodiscard]] static QString defaultSocket();

    // True when a running Vostrel took the request to show itself: this process should end.
    [[nodiscard]] bool forward();
    // Takes the requests of later launches; `show` runs on the main thread for each.
    bool listen(std::function<void()> show);

private:
    QString socket_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> show_;
};

}  // namespace vostrel
