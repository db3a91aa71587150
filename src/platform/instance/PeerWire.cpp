/*
 * Asks the kernel which user the peer of a connected Unix socket had, and compares that with our
 * own.
 */
#include "platform/instance/PeerWire.h"

#include <sys/socket.h>
#include <unistd.h>

bool PeerWire::PeerIsSameUser(int Descriptor)
{
    struct ucred Credentials
    {
    };
    socklen_t Size = sizeof Credentials;
    if (Descriptor < 0 || getsockopt(Descriptor, SOL_SOCKET, SO_PEERCRED, &Credentials, &Size) != 0 ||
        Size != sizeof Credentials)
        return false;
    return Credentials.uid == getuid();
}
