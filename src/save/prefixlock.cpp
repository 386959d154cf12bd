#include "save/prefixlock.h"

#include "os/filelock.h"
#include "os/filename.h"
#include "save/logging.h"
#include "save/ownfiles.h"
#include "save/statefolder.h"

#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<PrefixSaveLock> PrefixSaveLock::Acquire(const QString& prefix, int waitMs) {
    const QString folder = SaveStateFolder();
    const QString id = DeviceInodeName(prefix);
    if (id.isEmpty() || !MakeOwnFolder(folder))
        return std::unique_ptr<PrefixSaveLock>(new PrefixSaveLock(-1, QByteArray()));
    const QByteArray file =
        EncodeFileName(folder + QStringLiteral("/prefix-") + id + QStringLiteral(".lock"));
    for (int waited = 0;; waited += 50) {
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat held, named;
        if (fd < 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::getuid()) {
            if (fd >= 0) ::close(fd);
            qCWarning(lcSave).noquote()
                << "save lock" << ReadableFileName(DecodeFileName(file)) << "cannot be used";
            return std::unique_ptr<PrefixSaveLock>(new PrefixSaveLock(-1, QByteArray()));
        }
        // Locked, and still the file of that name (its last holder removes it when done).
        if (LockFile(fd) && ::lstat(file.constData(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            return std::unique_ptr<PrefixSaveLock>(new PrefixSaveLock(fd, file));
        ::close(fd);
        if (waited >= waitMs) return nullptr;
        QThread::msleep(50);
    }
}

PrefixSaveLock::~PrefixSaveLock() {
    if (m_fd < 0) return;
    ::unlink(m_file.constData()); // while still held: a waiting save then takes a new file
    ::close(m_fd);
}
