#include "app/ui/single_instance.hpp"

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/runtime/temporary_directory.hpp"

namespace vostrel {
namespace {

constexpr QByteArrayView request = "show\n";
constexpr int waitMilliseconds = 1000;

}  // namespace

SingleInstance::SingleInstance(QString socket, QObject* parent)
    : QObject(parent), socket_(std::move(socket)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocket() {
    const auto folder = temporaryDirectory();
    if (!folder) return {};
    return QString::fromStdString((folder.value() / "local.vostrel.Vostrel.instance").string());
}

bool SingleInstance::forward() {
    if (socket_.isEmpty()) return false;
    QLocalSocket peer;
    peer.connectToServer(socket_);
    if (!peer.waitForConnected(waitMilliseconds)) return false;
    peer.write(request.data(), request.size());
    if (!peer.waitForBytesWritten(waitMilliseconds)) return false;
    // The running program answers once it has acted, so the request is never lost.
    return peer.waitForReadyRead(waitMilliseconds) && peer.readAll().startsWith("ok");
}

bool SingleInstance::listen(std::function<void()> show) {
    if (socket_.isEmpty()) return false;
    show_ = std::move(show);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that did not end cleanly; forward() found nobody behind it.
    QLocalServer::removeServer(socket_);
    if (!server_->listen(socket_)) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) return;
                const QByteArray line = peer->readLine(64);
                if (line == QByteArray(request.data(), request.size())) {
                    if (show_) show_();
                    peer->write("ok\n");
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace vostrel
