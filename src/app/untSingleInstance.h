#pragma once
// The one-running-copy rule: a lock file in the user's runtime folder. A
// copy that crashed leaves a file whose process is gone, which the next
// start takes over; a long-running first copy never loses the lock to age.

#include <QLockFile>
#include <QString>

class TSingleInstance
{
public:
    // The lock file "Tavorin.lock" in `dir`.
    explicit TSingleInstance(const QString &dir = DefaultDir());

    // True when this process now holds the lock; false when another live
    // process holds it.
    bool tryAcquire();

    // The user's runtime folder, or the temporary folder where there is none.
    static QString DefaultDir();

private:
    QLockFile FLock;
};
