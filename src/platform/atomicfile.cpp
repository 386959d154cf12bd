#include "platform/atomicfile.h"

#include "platform/logging.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Follows a chain of symlinks to the file that is really written (which may not exist yet).
bool ResolveLinks(std::string& path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return false;
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] != '/') {
            const auto slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    errno = ELOOP;
    return false;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool g_unnamedAllowed = true;

// A save killed between naming its new file and renaming it leaves ".NAME.qvPID" behind
// (".NAME.qvPID.XXXXXX" where the file system has no unnamed files); the next save of the
// same file removes those whose process is gone.
void RemoveStaleTemporaries(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string stem = "." + name + ".qv";
    while (dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry.compare(0, stem.size(), stem) != 0) continue;
        const std::string rest = entry.substr(stem.size());
        const std::string digits = rest.substr(0, rest.find('.'));
        const std::string suffix = rest.substr(digits.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 9 || !(suffix.empty() || suffix.size() == 7))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH))
            ::unlinkat(::dirfd(d), entry.c_str(), 0);
    }
    ::closedir(d);
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void AllowUnnamedTemporaries(bool allowed) {
    g_unnamedAllowed = allowed;
}

bool WriteFileAtomically(const QString& hostPath, QByteArrayView data) {
    return WriteFileAtomically(hostPath, {data});
}

bool WriteFileAtomically(const QString& hostPath, std::initializer_list<QByteArrayView> pieces) {
    std::string path = Native(hostPath);
    if (!ResolveLinks(path)) return false;
    const auto slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);

    struct stat old;
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return false;
    }
    mode_t mode;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The new content goes to an unnamed file first (O_TMPFILE), which a crash cannot leave
    // behind; it gets a name only for the moment between linking it and renaming it.
    std::string temp;
    bool named = false;
    int fd = g_unnamedAllowed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    if (fd < 0) {
        RemoveStaleTemporaries(dir, name);
        temp = dir + "/." + name + ".qv" + std::to_string(::getpid()) + ".XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return false;
        named = true;
    }
    bool ok = true;
    for (QByteArrayView piece : pieces)
        ok = ok && WriteAll(fd, piece.data(), static_cast<size_t>(piece.size()));
    ok = ok && ::fchmod(fd, mode) == 0;
    if (ok && existed && ::geteuid() == 0) (void)!::fchown(fd, old.st_uid, old.st_gid);
    ok = ok && ::fsync(fd) == 0;
    if (ok && !named) {
        temp = dir + "/." + name + ".qv" + std::to_string(::getpid());
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        RemoveStaleTemporaries(dir, name);
        ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
        named = ok;
    }
    const int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int err = errno ? errno : saved;
        if (named) ::unlink(temp.c_str());
        qCInfo(lcPlatform).noquote() << "could not replace" << hostPath << "-" << std::strerror(err);
        errno = err;
        return false;
    }
    SyncDirectory(dir);
    qCInfo(lcPlatform).noquote() << "replaced" << hostPath;
    return true;
}

bool ReadWholeFile(const QString& hostPath, QByteArray& data, qint64 maxSize) {
    data.clear();
    // Non-blocking open and a regular-file check: a FIFO or device must not hang the editor.
    const int fd = ::open(Native(hostPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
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
    if (!ok) data.clear();
    if (ok)
        qCDebug(lcPlatform).noquote() << "read" << hostPath << data.size() << "bytes";
    else
        qCInfo(lcPlatform).noquote() << "could not read" << hostPath << "whole";
    return ok;
}

bool IsWriteProtected(const QString& hostPath) {
    const std::string path = Native(hostPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & 0222) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0;
}

MappedFile::MappedFile(const QString& hostPath, bool sparse) {
    const int fd = ::open(Native(hostPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        m_open = true;
        m_size = static_cast<size_t>(st.st_size);
        if (m_size > 0) {
            m_address = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (m_address == MAP_FAILED) {
                m_address = nullptr;
                m_size = 0;
                m_open = false;
            } else if (sparse) {
                ::madvise(m_address, m_size, MADV_RANDOM);
            }
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (m_address) ::munmap(m_address, m_size);
}

QByteArray MappedFile::Bytes() const {
    if (!m_address) return QByteArray();
    return QByteArray::fromRawData(static_cast<const char*>(m_address), static_cast<qsizetype>(m_size));
}
