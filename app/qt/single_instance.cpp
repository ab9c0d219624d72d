#include "app/qt/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>

#include "util/peer_user.h"

namespace {

std::vector<std::u16string> u16Paths(const QStringList& paths) {
    std::vector<std::u16string> out;
    out.reserve(paths.size());
    for (const QString& path : paths) out.push_back(path.toStdU16String());
    return out;
}

QStringList qtPaths(const std::vector<std::u16string>& paths) {
    QStringList out;
    for (const auto& path : paths) out << QString::fromStdU16String(path);
    return out;
}

}  // namespace

bool HandPacksToRunningWindow(const QString& channel, const QStringList& packs,
                              int timeoutMilliseconds) {
    if (channel.isEmpty()) return false;
    const auto message = HandOver::Encode(u16Paths(packs));
    if (!message) return false;
    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    // The packs' paths go to no one but this user's own window.
    if (!PeerIsThisUser(socket.socketDescriptor(), TChannelEnd::ceServer)) {
        socket.abort();
        return false;
    }
    const auto size = static_cast<qint64>(message->size());
    if (socket.write(message->data(), size) != size) return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    }
    // Only the window's answer says the packs are queued; a window that closes meanwhile
    // leaves them to this start.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMilliseconds)) return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == HandOver::kTaken;
}

TPackChannel::TPackChannel(QString channel, HandOver::TLimits limits, QObject* parent)
    : QObject(parent), FChannel(std::move(channel)), FLimits(limits) {}

TPackChannel::~TPackChannel() = default;

bool TPackChannel::Listen() {
    if (FChannel.isEmpty()) return false;
    switch (InspectChannelName(FChannel)) {
        case TChannelName::cnForeign:
            return false;
        case TChannelName::cnOurs: {
            // A live window answers a connection: the channel is its own.
            QLocalSocket probe;
            probe.connectToServer(FChannel);
            if (probe.waitForConnected(1000)) return false;
            // Whatever is left under the name is a channel of a window that died.
            QLocalServer::removeServer(FChannel);
            break;
        }
        case TChannelName::cnFree:
            break;
    }
    FServer = new QLocalServer(this);
    // No access options on POSIX: with them Qt puts its new socket in place of whatever
    // holds the name by then. Without them, a name taken meanwhile makes listening fail, and
    // the folder the name lies in already keeps everyone else out.
    FServer->setSocketOptions(ChannelSocketOptions());
    connect(FServer, &QLocalServer::newConnection, this, &TPackChannel::accept);
    return FServer->listen(FChannel);
}

void TPackChannel::accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        // Another user's process is not heard at all, and callers beyond the limit are cut
        // off at once: a stalled caller holds at most one message's worth of memory.
        if (FCallers.size() >= FLimits.MostCallers ||
            !PeerIsThisUser(socket->socketDescriptor(), TChannelEnd::ceClient)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        FCallers.emplace(socket, HandOver::TReader(FLimits.LargestPayload));
        socket->setReadBufferSize(static_cast<qint64>(HandOver::kHeaderSize) +
                                  FLimits.LargestPayload);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
        // A caller that is slow to say its piece does not keep its place.
        QTimer::singleShot(FLimits.Deadline, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void TPackChannel::read(QLocalSocket* socket) {
    const auto caller = FCallers.find(socket);
    if (caller == FCallers.end()) return;
    HandOver::TReader& reader = caller->second;
    while (reader.State() == HandOver::TReader::TState::rsReading && socket->bytesAvailable() > 0) {
        const qint64 wanted = static_cast<qint64>(reader.Wanted());
        const QByteArray bytes = socket->read(std::min(socket->bytesAvailable(), wanted));
        reader.Feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    switch (reader.State()) {
        case HandOver::TReader::TState::rsReading:
            return;  // the rest is still on its way
        case HandOver::TReader::TState::rsRefused:
            socket->abort();
            return;
        case HandOver::TReader::TState::rsComplete:
            break;
    }
    // One message per caller: more after it is not one of ours.
    if (socket->bytesAvailable() > 0) {
        socket->abort();
        return;
    }
    const QStringList packs = qtPaths(reader.Packs());
    FCallers.erase(caller);
    emit packsReceived(packs);
    socket->putChar(HandOver::kTaken);
    socket->flush();
    socket->disconnectFromServer();
}

void TPackChannel::forget(QLocalSocket* socket) {
    FCallers.erase(socket);
    socket->deleteLater();
}
