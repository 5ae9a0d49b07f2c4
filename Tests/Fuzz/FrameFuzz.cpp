// Frames as a connection reads them from its socket: the input arrives over
// a socket pair and the link reads frames until it drops the connection.
#include "FuzzSupport.h"
#include "SOALink.h"
#include "SOASocket.h"

#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KalmoraFuzz::TMemoryMeter meter("FrameFuzz", size);
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    // What does not fit into the pair's buffer is left out: a blocked write
    // would stall the run.
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(fds[0], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    shutdown(fds[0], SHUT_WR);
    {
        TSOALink link(std::make_unique<TSOASocket>(fds[1]));
        link.Socket().SetReceiveTimeout(1000);
        // As the request server reads: the guest limit until a frame's head
        // shows a session, here when its first byte is odd.
        link.SetFrameLimits(SOADefaultFrameLimit, SOAGuestFrameLimit,
                            [](const QByteArray &head) { return !head.isEmpty() && (head.at(0) & 1); });
        try {
            for (;;)
                (void)link.Receive();
        } catch (const ESOAError &) {
        }
    }
    close(fds[0]);
    return 0;
}
