/*
 * Lets one process hold a file lock and serve a local socket, while later launches pass it a
 * request through that socket. acquire() settles which role a process has; the holder then calls
 * listen(), the others forward(). The exchange is one line each way: the request, then "ok" once
 * the callback has run. With an empty socket path acquire() succeeds, and forward() and listen()
 * return false.
 */
#include "app/ui/single_instance.hpp"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>

#include "platform/runtime/temporary_directory.hpp"

namespace vostrel {
namespace {

// The newline is part of the request: the listener waits for a whole line.
constexpr QByteArrayView request = "show\n";
constexpr auto pause = std::chrono::milliseconds(100);

}  // namespace

SingleInstance::SingleInstance(QString socket, QObject* parent)
    : QObject(parent), socket_(std::move(socket)) {}

SingleInstance::~SingleInstance() = default;

// Leaves lock_ held, so a launch after this still cannot acquire the lock while this process
// lives.
void SingleInstance::close() {
    server_.reset();
}

QString SingleInstance::defaultSocket() {
    const auto folder = temporaryDirectory();
    if (!folder) return {};
    return QString::fromStdString((folder.value() / "local.vostrel.Vostrel.instance").string());
}

QString SingleInstance::lockFile(const QString& socket) {
    return socket + QStringLiteral(".lock");
}

bool SingleInstance::acquire() {
    if (socket_.isEmpty()) return true;
    const QByteArray path = QFile::encodeName(lockFile(socket_));
    // The lock belongs to the open file, so the descriptor is kept in a member, and O_CLOEXEC
    // keeps a started child from inheriting it and holding the lock on. O_NOFOLLOW refuses a
    // symbolic link at this path.
    lock_ = Descriptor(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock_) return false;
    return ::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0;
}

// One deadline covers every wait: with 10 s, a connection made after 3 s leaves 7 s for writing
// and the answer. Each try uses a new socket, also after a peer that connected but did not answer.
bool SingleInstance::forward(std::chrono::milliseconds patience) {
    if (socket_.isEmpty()) return false;
    const QDeadlineTimer deadline(patience);
    while (!deadline.hasExpired()) {
        QLocalSocket peer;
        peer.connectToServer(socket_);
        const int left = static_cast<int>(deadline.remainingTime());
        if (peer.waitForConnected(left)) {
            peer.write(request.data(), request.size());
            // The running program answers once it has acted, so the request is never lost.
            if (peer.waitForBytesWritten(static_cast<int>(deadline.remainingTime())) &&
                peer.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return peer.readAll().startsWith("ok");
        }
        // Not listening yet: the holder of the lock is still starting.
        QThread::msleep(static_cast<unsigned long>(pause.count()));
    }
    return false;
}

bool SingleInstance::listen(std::function<void()> show) {
    if (socket_.isEmpty()) return false;
    show_ = std::move(show);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that did not end cleanly: the lock says nobody is behind it.
    QLocalServer::removeServer(socket_);
    if (!server_->listen(socket_)) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // The request may arrive in pieces; returning keeps the connection until the rest
                // of the line comes.
                if (!peer->canReadLine()) return;
                const QByteArray line = peer->readLine(64);
                if (line == QByteArray(request.data(), request.size())) {
                    if (show_) show_();
                    peer->write("ok\n");
                    peer->flush();
                }
                // Any other line is dropped without an answer. Pending output is still sent before
                // the disconnect, which then deletes the peer.
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace vostrel
