/*
 * Reads a file in full or not at all, and tells whether a file is closed to writing.
 */
#include "os/filereading.h"

#include "os/fdio.h"
#include "os/filename.h"
#include "os/logging.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool ReadWholeFile(const QString& hostPath, QByteArray& data, qint64 maxSize) {
    data.clear();
    // Non-blocking open and a regular-file check: a FIFO or device must not hang the editor.
    const int fd = ::open(Native(hostPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The checks look at the open descriptor, so they hold for the very file that is read, even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (maxSize >= 0 && st.st_size > maxSize)) {
        ::close(fd);
        return false;
    }
    data.reserve(static_cast<qsizetype>(st.st_size));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        data.append(buf, n);
        if (maxSize >= 0 && data.size() > maxSize) { // grew while being read
            ok = false;
            break;
        }
    }
    ::close(fd);
    // A partial reading is not handed out: data is empty whenever false is returned.
    if (!ok) data.clear();
    if (ok)
        qCDebug(lcOs).noquote() << "read" << hostPath << data.size() << "bytes";
    else
        qCInfo(lcOs).noquote() << "could not read" << hostPath << "whole";
    return ok;
}

bool IsWriteProtected(const QString& hostPath) {
    const std::string path = Native(hostPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    // The mode is looked at first because access lets root write even a file of mode 0444, for
    // which 0444 & 0222 is 0.
    if ((st.st_mode & 0222) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0;
}
