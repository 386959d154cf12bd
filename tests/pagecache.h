#pragma once
// A file out of the page cache, as after a boot.
#include "os/filename.h"

#include <QString>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

inline void DropFromPageCache(const QString& path) {
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::fsync(fd), 0); // only pages on the disk can be dropped
    QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(fd);
}
