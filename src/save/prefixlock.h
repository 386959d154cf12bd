#pragma once
// The lock one save holds on its prefix from the recovery of an interrupted save to its last
// rename, so that two editors never mix their saves of one prefix: a file in the state folder,
// locked (see LockFile) by the save that holds it.
#include "save/statefolder.h"

#include <QByteArray>
#include <QString>
#include <memory>

class PrefixSaveLock {
public:
    // Waits up to `waitMs` for the lock. Nothing when another save still holds it then (with
    // `error` 0), or when no lock file can be had (with `error` errno).
    static std::unique_ptr<PrefixSaveLock> Acquire(const StateFolder& folder, const QString& prefix,
                                                   int waitMs, int* error = nullptr);
    ~PrefixSaveLock();
    PrefixSaveLock(const PrefixSaveLock&) = delete;
    PrefixSaveLock& operator=(const PrefixSaveLock&) = delete;

private:
    PrefixSaveLock(const StateFolder& folder, UniqueFd fd, QByteArray name)
        : m_folder(folder), m_fd(std::move(fd)), m_name(std::move(name)) {}
    const StateFolder& m_folder;
    UniqueFd m_fd;
    QByteArray m_name;
};

// The lock file's name for a prefix: from the inodes of its folder and of its drive_c, which
// every view of the prefix shows alike (a FUSE view such as bindfs passes them on, where the
// device differs), else from its path.
QByteArray PrefixLockName(const QString& prefix);
