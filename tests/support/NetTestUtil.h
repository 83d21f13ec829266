#pragma once
// Network helpers for tests on 127.0.0.1.

#include <QHostAddress>
#include <QSet>
#include <QUdpSocket>

// A UDP port of 127.0.0.1 that was free a moment ago, never the same one
// twice in a test program (two endpoints of one test must not collide).
inline quint16 freeUdpPort()
{
    static QSet<quint16> given;
    for (;;) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, 0))
            return 0;
        const quint16 port = probe.localPort();
        if (!given.contains(port)) {
            given.insert(port);
            return port;
        }
    }
}

// Keeps a program-wide value (a port that a test or a loaded program.ini
// sets) and gives it back at the end of a scope, so that no later test runs
// with it.
template <typename T>
class ScopedGlobal
{
public:
    explicit ScopedGlobal(T &global) : m_global(global), m_old(global) {}
    ~ScopedGlobal() { m_global = m_old; }
    ScopedGlobal(const ScopedGlobal &) = delete;
    ScopedGlobal &operator=(const ScopedGlobal &) = delete;

private:
    T &m_global;
    T m_old;
};
