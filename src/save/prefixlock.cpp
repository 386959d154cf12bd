/*
 * Keeps the saves of one prefix apart by a locked file named for it in the state folder. Acquire
 * opens or creates that file and retries until the wait is spent; the destructor removes it, which
 * is why a lock counts only while the name still leads to the locked file.
 */
#include "save/prefixlock.h"

#include "os/filelock.h"
#include "os/filename.h"
#include "save/logging.h"

#include <QCryptographicHash>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray PrefixLockName(const QString& prefix) {
    const QByteArray path = EncodeFileName(prefix);
    struct stat folder, drive;
    if (::stat(path.constData(), &folder) != 0)
        return "prefix-" + QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16) +
               ".lock";
    const quint64 driveInode = ::stat((path + "/drive_c").constData(), &drive) == 0 ? drive.st_ino : 0;
    // Inodes 255 and 4096 give "prefix-ff-1000.lock"; without a drive_c the second number is 0.
    return "prefix-" + QByteArray::number(quint64(folder.st_ino), 16) + '-' +
           QByteArray::number(driveInode, 16) + ".lock";
}

std::unique_ptr<PrefixSaveLock> PrefixSaveLock::Acquire(const StateFolder& folder, const QString& prefix,
                                                        int waitMs, int* error) {
    if (error) *error = 0;
    const QByteArray name = PrefixLockName(prefix);
    // Each round opens the name anew, as the last holder may have removed the file. With waitMs
    // 120 it tries at 0, 50, 100 and 150; with 0, once.
    for (int waited = 0;; waited += 50) {
        UniqueFd fd(::openat(folder.Fd(), name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        struct stat held, named;
        if (!fd.Valid() || ::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            held.st_uid != ::geteuid()) {
            if (error) *error = fd.Valid() ? EPERM : errno;
            qCWarning(lcSave).noquote()
                << "save lock" << ReadableFileName(folder.Path() + u'/' + QString::fromLatin1(name))
                << "cannot be used";
            return nullptr;
        }
        // Locked, and still the file of that name (its last holder removes it when done).
        if (LockFile(fd.Get()) &&
            ::fstatat(folder.Fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return std::unique_ptr<PrefixSaveLock>(new PrefixSaveLock(folder, std::move(fd), name));
        if (waited >= waitMs) return nullptr;
        QThread::msleep(50);
    }
}

// m_fd closes only after this body, so the unlink comes before the unlock. The folder is held by
// reference and must outlive the lock.
PrefixSaveLock::~PrefixSaveLock() {
    ::unlinkat(m_folder.Fd(), m_name.constData(),
               0); // while still held: a waiting save then takes a new file
}
