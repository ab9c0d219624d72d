#include <windows.h>

#include "app/qt/single_instance.h"

QString SessionChannelName() {
    // Named pipes are machine-wide: the user and the session number keep ours apart.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return QStringLiteral("pelmora-%1-%2")
        .arg(qEnvironmentVariable("USERNAME"))
        .arg(static_cast<qulonglong>(session));
}

TChannelName InspectChannelName(const QString& /*channel*/) {
    // A pipe lives only as long as the window that made it: whatever answers is a window, and
    // both ends check that it is this user's.
    return TChannelName::cnOurs;
}

QLocalServer::SocketOptions ChannelSocketOptions() {
    // Qt gives the pipe an access list that admits this user only.
    return QLocalServer::UserAccessOption;
}
