/*
 * Finds the file that a write to a path really reaches, and replaces files whole by way of a
 * temporary name. TargetOf follows the links of the last name first and then those of its folder.
 * ReplaceInFolder names both files relative to an open folder, so a folder renamed meanwhile still
 * gets both.
 */
#include "os/fdio.h"

#include "os/filelock.h"
#include "os/filename.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string Native(const QString& path) {
    return EncodeFileName(path).toStdString();
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than asked, so the loop goes on with the rest.
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ResolveLinks(std::string& path) {
    // The limit ends circular links. A name that does not exist ends the chain with success, so a
    // new file can be created there.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return false;
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own folder: /a/b pointing to c becomes /a/c.
        if (!target.empty() && target[0] != '/') {
            const auto slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    errno = ELOOP;
    return false;
}

std::string TargetOf(const QString& hostPath) {
    std::string path = Native(hostPath);
    if (!ResolveLinks(path)) return std::string();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    const std::string dir = RealPath(slash == 0 ? "/" : path.substr(0, slash));
    if (dir.empty()) return path; // a missing folder: the write fails there
    // For /x the folder is "/", left out here so that the result is /x and not //x.
    return (dir == "/" ? std::string() : dir) + path.substr(slash);
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void UniqueFd::Reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

UniqueFd ReplaceInFolder(int folder, const QByteArray& temp, const QByteArray& name, QByteArrayView data,
                         mode_t mode, bool durable, bool lockRequired) {
    UniqueFd fd(::openat(folder, temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return fd;
    // Without lockRequired, a lock that cannot be had does not stop the write.
    bool ok = LockFile(fd.Get()) || !lockRequired;
    ok = ok && WriteAll(fd.Get(), data.data(), size_t(data.size()));
    ok = ok && ::fchmod(fd.Get(), mode) == 0;
    // The data is synced before the rename, so that after a crash the name does not stand for a
    // file whose content never reached the disk.
    ok = ok && (!durable || ::fsync(fd.Get()) == 0);
    ok = ok && ::renameat(folder, temp.constData(), folder, name.constData()) == 0;
    if (!ok) {
        // Unlinking and closing may overwrite errno, which the caller needs from the step that
        // failed.
        const int err = errno;
        ::unlinkat(folder, temp.constData(), 0);
        fd.Reset();
        errno = err;
        return fd;
    }
    if (durable) ::fsync(folder);
    return fd;
}

QList<QByteArray> EntriesAt(int folder) {
    QList<QByteArray> names;
    // Opening "." anew gives the listing its own read position, and closedir leaves the caller's
    // descriptor open.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    ::closedir(d);
    return names;
}
