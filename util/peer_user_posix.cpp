#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "util/peer_user.h"

bool PeerIsThisUser(intptr_t channel, TChannelEnd /*peer*/) {
    const int socket = static_cast<int>(channel);
#ifdef SO_PEERCRED
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return false;
    }
    return credentials.uid == geteuid();
#else
    // The BSDs and macOS ask the same of the kernel this way.
    uid_t user = 0;
    gid_t group = 0;
    return getpeereid(socket, &user, &group) == 0 && user == geteuid();
#endif
}
