#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

// The lock one save holds on its prefix from preparing to its last rename, so that two
// editors never mix their saves of one prefix. Kept in the state folder under the prefix
// folder's device and inode.
class PrefixSaveLock {
public:
    // Waits up to `waitMs` for the lock; nothing when another save still holds it then. Where
    // the state folder cannot be used, a lock that guards nothing is given (the save still goes).
    static std::unique_ptr<PrefixSaveLock> Acquire(const QString& prefix, int waitMs);
    ~PrefixSaveLock();
    PrefixSaveLock(const PrefixSaveLock&) = delete;
    PrefixSaveLock& operator=(const PrefixSaveLock&) = delete;

private:
    PrefixSaveLock(int fd, QByteArray file) : m_fd(fd), m_file(std::move(file)) {}
    int m_fd;
    QByteArray m_file;
};
