/*
 * Replaces a file by way of a temporary, so that a reader finds either the old content or the new.
 * PrepareFile resolves links, then writes and syncs the temporary in the target's folder;
 * NameTemporary names it if it has no name yet; a rename puts it in place and SyncDirectory makes
 * that last. A Prepared holds its descriptor in Fd while the file is unnamed and in LockFd once it
 * is named. Failures are told through errno, which is why it is saved around clean-up and logging.
 */
#include "platform/atomicfile.h"

#include "platform/filename.h"
#include "platform/logging.h"
#include "platform/preparedfile.h"
#include "platform/savelock.h"

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool g_unnamedAllowed = true;

// The extended attributes (Wine keeps the DOS attributes in user.DOSATTRIB) go with the
// content; one that cannot be set is passed over, as a copy would.
void CopyAttributes(const std::string& from, int to) {
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<size_t>(size), '\0');
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    // The list holds names that each end in a zero byte: for user.a and user.b, `at` goes 0, 7, 14
    // and the loop stops at got = 14.
    for (size_t at = 0; got > 0 && at < static_cast<size_t>(got); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        std::string value(static_cast<size_t>(length), '\0');
        const ssize_t read = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (read >= 0) (void)::fsetxattr(to, name, value.data(), static_cast<size_t>(read), 0);
    }
}

} // namespace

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

std::string Native(const QString& path) {
    return EncodeFileName(path).toStdString();
}

bool ResolveLinks(std::string& path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        // A path that does not exist counts as resolved, so a new file, or the missing target of a
        // link, can still be created.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return false;
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] != '/') {
            const auto slash = path.rfind('/');
            // A relative target counts from the folder of the link: /d/a pointing to b becomes
            // /d/b.
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    errno = ELOOP;
    return false;
}

// Links are resolved so that the later rename replaces the file itself and not a link to it. An
// empty result means that ResolveLinks failed.
std::string TargetOf(const QString& hostPath) {
    std::string path = Native(hostPath);
    if (!ResolveLinks(path)) return std::string();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    const std::string dir = RealPath(slash == 0 ? "/" : path.substr(0, slash));
    if (dir.empty()) return path; // a missing folder: the write fails there
    return (dir == "/" ? std::string() : dir) + path.substr(slash);
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray NewMark() {
    const quint64 value = QRandomGenerator::system()->generate64();
    // Padding keeps the mark at 16 digits or more: 0x2a gives fourteen zeros and then 2a.
    return QByteArray::number(value, 16).rightJustified(16, '0');
}

bool NameTemporary(Prepared& p) {
    if (p.Fd < 0) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(p.Fd);
    // The /proc entry is itself a link, so AT_SYMLINK_FOLLOW is needed to reach the open file.
    // linkat does not overwrite, so an existing Temp makes it fail.
    const bool ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, p.Temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const int saved = errno;
    if (ok) {
        p.LockFd = p.Fd; // its lock, taken when it was made, now guards the name
        p.TempId = IdentityOf(p.Temp);
    } else {
        ::close(p.Fd);
    }
    p.Fd = -1;
    errno = saved;
    return ok;
}

void Release(Prepared& p) {
    if (p.LockFd >= 0) ::close(p.LockFd);
    p.LockFd = -1;
}

void Discard(Prepared& p) {
    // Without a name, closing the descriptor is enough to make the file vanish; a named one is
    // unlinked before its lock is given up.
    if (p.Fd >= 0) {
        ::close(p.Fd);
        p.Fd = -1;
    } else {
        ::unlink(p.Temp.c_str());
    }
    Release(p);
}

// With `unnamed` the result may still lack a name, and the caller must run NameTemporary before
// renaming; that call changes nothing if the fallback already made a named file.
std::optional<Prepared> PrepareFile(const QString& hostPath, std::initializer_list<QByteArrayView> pieces,
                                    const QByteArray& mark, bool unnamed) {
    std::string path = TargetOf(hostPath);
    if (path.empty()) return std::nullopt;
    const auto slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);

    struct stat old;
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    }
    mode_t mode;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        // umask tells the mask only while setting a new one, so the old one is put back at once.
        // With 022 a new file gets 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The new content goes to an unnamed file first (O_TMPFILE), which a crash cannot leave
    // behind; it gets a name only once it is complete.
    const std::string temp = dir + "/" + TemporaryName(name, mark);
    std::string named;
    int fd = g_unnamedAllowed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    if (fd < 0) {
        RemoveStaleTemporaries(dir, name);
        named = temp + ".XXXXXX";
        fd = ::mkostemp(named.data(), O_CLOEXEC);
        if (fd < 0) return std::nullopt;
    }
    LockFile(fd); // a fresh file: nobody else holds it
    Prepared p{{named.empty() ? temp : named, path, dir, existed ? IdentityOf(path) : std::nullopt, {}}, fd};
    bool ok = true;
    for (QByteArrayView piece : pieces)
        ok = ok && WriteAll(fd, piece.data(), static_cast<size_t>(piece.size()));
    // mkostemp makes the file with mode 0600 and open applies the umask, so the mode is set
    // explicitly.
    ok = ok && ::fchmod(fd, mode) == 0;
    if (ok && existed && ::geteuid() == 0) (void)!::fchown(fd, old.st_uid, old.st_gid);
    if (ok && existed) CopyAttributes(path, fd);
    // Synced before any rename, so that after a crash the target's name does not lead to content
    // that never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    if (ok && named.empty()) {
        if (unnamed) return p;
        RemoveStaleTemporaries(dir, name);
        if (NameTemporary(p)) return p;
        return std::nullopt;
    }
    p.Fd = -1;
    if (!ok) {
        const int err = errno;
        ::unlink(named.c_str());
        ::close(fd);
        errno = err;
        return std::nullopt;
    }
    p.LockFd = fd; // open, and locked, until the temporary is renamed or dropped
    p.TempId = IdentityOf(p.Temp);
    return p;
}

void AllowUnnamedTemporaries(bool allowed) {
    g_unnamedAllowed = allowed;
}

bool WriteFileAtomically(const QString& hostPath, QByteArrayView data) {
    return WriteFileAtomically(hostPath, {data});
}

bool WriteFileAtomically(const QString& hostPath, std::initializer_list<QByteArrayView> pieces) {
    auto prepared = PrepareFile(hostPath, pieces, NewMark(), false);
    bool ok = prepared.has_value();
    // `unnamed` was false, so Temp exists under its name here. It lies in the same folder as Path
    // because rename cannot cross file systems.
    if (ok && ::rename(prepared->Temp.c_str(), prepared->Path.c_str()) != 0) {
        const int err = errno;
        Discard(*prepared);
        errno = err;
        ok = false;
    }
    if (ok) Release(*prepared);
    if (!ok) {
        const int err = errno;
        qCWarning(lcPlatform).noquote()
            << "could not replace" << ReadableFileName(hostPath) << "-" << std::strerror(err);
        errno = err;
        return false;
    }
    // The new directory entry is sure to survive a crash only once the folder is synced; a failure
    // of this step is not reported.
    SyncDirectory(prepared->Dir);
    qCInfo(lcPlatform).noquote() << "replaced" << ReadableFileName(hostPath);
    return true;
}
