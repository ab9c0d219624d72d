// One window per user session. A program started with packs while a window is running hands
// the packs to that window over a local channel and ends; the window takes them as if they
// had been dropped on it. The message and the limits are the core's (HandOver); this is the
// channel that carries them, and its guard: both ends talk only to the same user.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <unordered_map>

#include "app/core/hand_over.h"

class QLocalSocket;

// The session's channel. POSIX: "pelmora.socket" in the user's runtime folder, or else in a
// folder "pelmora-UID" of our own making under the temporary folder; either must be a folder
// of this user's that nobody else may enter (mode 0700). Empty when there is no such place:
// the window then runs on its own.
QString SessionChannelName();

// Hands `packs` to the window listening on `channel`; true only once a window of this user
// has confirmed it took them. False when no window listens, the listener is another user's,
// the packs do not fit in one message, or no answer came in time: the caller then opens its
// own window, so that no pack is lost.
bool HandPacksToRunningWindow(const QString& channel, const QStringList& packs,
                              int timeoutMilliseconds = 5000);

// The running window's side: listens on the channel and reports each batch of packs another
// start of this user handed over. A caller of another user is cut off unheard, and any
// caller is held to the limits.
class TPackChannel : public QObject {
    Q_OBJECT

public:
    explicit TPackChannel(QString channel, HandOver::TLimits limits = {},
                          QObject* parent = nullptr);
    ~TPackChannel() override;

    // Starts listening. False when another live window already listens, when the channel
    // cannot be opened, or when its name is held by anything but a channel this user's
    // window left behind (a file, a link, another user's socket: left alone, and the window
    // runs without the hand-over). A channel left behind by a window that died is taken over.
    bool Listen();

signals:
    void packsReceived(const QStringList& packs);

private:
    void accept();
    void read(QLocalSocket* socket);
    void forget(QLocalSocket* socket);

    QString FChannel;
    HandOver::TLimits FLimits;
    QLocalServer* FServer = nullptr;
    std::unordered_map<QLocalSocket*, HandOver::TReader> FCallers;
};

// What a channel's name holds now (single_instance_posix.cpp).
enum class TChannelName : uint8_t {
    cnFree,     // nothing: the window may listen there
    cnOurs,     // a channel of this user's: a live window, or one left behind by a dead one
    cnForeign,  // anything else, left alone
};
TChannelName InspectChannelName(const QString& channel);
// The options the window listens with.
QLocalServer::SocketOptions ChannelSocketOptions();
