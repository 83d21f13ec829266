#pragma once
// What one client may take of the server: sizes, times and connections.
// Tests shrink them to show each limit at work.

#include <QtGlobal>

struct CloudLimits {
    qsizetype maxHeaderBytes = 16 * 1024;       // request line and headers; more: 431
    qsizetype maxBodyBytes = 4 * 1024 * 1024;   // pictures are the largest; more: 413
    int idleTimeoutMs = 60000;                  // a connection with no request under way
    int requestTimeoutMs = 30000;               // a request's first byte to its last; then 408
    int maxConnections = 1000;                  // in all; more wait until one closes
    int maxConnectionsPerAddress = 512;         // from one client address (a client holds a relay link per device); more are refused
    int acceptRetryMs = 500;                    // after the system refused a descriptor
    qint64 relayBufferBytes = 64 * 1024;        // a relay side waiting to be sent; past it the other is not read

    // Guesses and floods (sign-in, registration, activation, feedback, relay
    // password lines), per client address and per account: the first
    // freeAttempts go at once, then each waits twice as long as the one
    // before, from backoffBaseMs up to backoffMaxMs; forgotten after forgetMs
    // without one.
    int freeAttempts = 3;
    int backoffBaseMs = 1000;
    int backoffMaxMs = 10 * 60 * 1000;
    int forgetMs = 15 * 60 * 1000;

    // Caps that `descriptors` open files can serve: an HTTP connection takes
    // one, a relay connection two (client and device), and some stay for the
    // database, the listeners and the search.
    CloudLimits fittedTo(long descriptors) const
    {
        constexpr long Reserved = 32;
        CloudLimits fitted = *this;
        const long each = qMax(1L, (descriptors - Reserved) / 3);
        fitted.maxConnections = int(qMin<long>(maxConnections, each));
        return fitted;
    }
};
