#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "app/qt/single_instance.h"

namespace {

// A folder of this user's that nobody else may enter or list. `followLink`: the user's
// runtime folder may be reached through a link of the session's making; a folder of ours in
// the shared temporary folder may not, since anyone can plant a link there.
bool isPrivateFolder(const QByteArray& path, bool followLink) {
    struct stat info;
    const int status = followLink ? stat(path.constData(), &info) : lstat(path.constData(), &info);
    return status == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

QString SessionChannelName() {
    // The user's runtime folder is private to the user and lives as long as the session.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime, true)) {
        return QFile::decodeName(runtime) + QStringLiteral("/pelmora.socket");
    }
    // Otherwise a folder of our own in the temporary folder, which every user shares: made
    // private, or found to be ours and private already. Anything else under its name (another
    // user's folder, a link, a folder others may enter) is left alone, and the window runs
    // without the hand-over.
    QByteArray temp = qgetenv("TMPDIR");
    if (!temp.startsWith('/')) temp = "/tmp";
    while (temp.size() > 1 && temp.endsWith('/')) temp.chop(1);
    const QByteArray folder = temp + "/pelmora-" + QByteArray::number(geteuid());
    if (mkdir(folder.constData(), S_IRWXU) != 0 && errno != EEXIST) return {};
    if (!isPrivateFolder(folder, false)) return {};
    return QFile::decodeName(folder) + QStringLiteral("/pelmora.socket");
}

TChannelName InspectChannelName(const QString& channel) {
    struct stat info;
    if (lstat(QFile::encodeName(channel).constData(), &info) != 0) {
        return errno == ENOENT ? TChannelName::cnFree : TChannelName::cnForeign;
    }
    return S_ISSOCK(info.st_mode) && info.st_uid == geteuid() ? TChannelName::cnOurs
                                                              : TChannelName::cnForeign;
}

QLocalServer::SocketOptions ChannelSocketOptions() {
    return QLocalServer::NoOptions;
}
