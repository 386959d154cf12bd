#include "save/preparedfile.h"

#include "os/fdio.h"
#include "os/filelock.h"
#include "os/filename.h"
#include "save/statefolder.h"

#include <cerrno>
#include <dirent.h>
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

bool NameTemporary(Prepared& p) {
    if (p.Fd < 0) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(p.Fd);
    const bool ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, p.Temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const int saved = errno;
    if (ok) {
        p.LockFd = p.Fd; // its lock, taken when it was made, now guards the name
        p.TempId = IdentityOfOpen(p.Fd);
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
    if (p.Fd >= 0) {
        ::close(p.Fd);
        p.Fd = -1;
    } else {
        ::unlink(p.Temp.c_str());
    }
    Release(p);
}

std::optional<Prepared> PrepareFile(const QString& hostPath, std::initializer_list<QByteArrayView> pieces,
                                    const QByteArray& mark, bool unnamed, const StateFolder* state) {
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
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // What an earlier save of this file left, and only that, is cleared away first.
    RemoveStaleTemporaries(dir, name, state);
    // The new content goes to an unnamed file first (O_TMPFILE), which a crash cannot leave
    // behind; it gets a name only once it is complete.
    const std::string temp = dir + "/" + TemporaryName(name, mark);
    std::string named;
    int fd = g_unnamedAllowed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    if (fd < 0) {
        named = temp + ".XXXXXX";
        fd = ::mkostemp(named.data(), O_CLOEXEC);
        if (fd < 0) return std::nullopt;
    }
    LockFile(fd); // a fresh file: nobody else holds it
    Prepared p{{named.empty() ? temp : named, path, dir, existed ? IdentityOf(path) : std::nullopt, {}}, fd};
    bool ok = true;
    for (QByteArrayView piece : pieces)
        ok = ok && WriteAll(fd, piece.data(), static_cast<size_t>(piece.size()));
    ok = ok && ::fchmod(fd, mode) == 0;
    if (ok && existed && ::geteuid() == 0) (void)!::fchown(fd, old.st_uid, old.st_gid);
    if (ok && existed) CopyAttributes(path, fd);
    ok = ok && ::fsync(fd) == 0;
    if (ok && named.empty()) {
        if (unnamed || NameTemporary(p)) return p;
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
    p.TempId = IdentityOfOpen(fd);
    return p;
}

void AllowUnnamedTemporaries(bool allowed) {
    g_unnamedAllowed = allowed;
}

void RemoveUnheld(const std::string& temp, const std::optional<FileIdentity>& expected) {
    const int fd = ::open(temp.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const auto id = IdentityOfOpen(fd);
    if (id && (!expected || SameFile(id, expected)) && LockFile(fd)) ::unlink(temp.c_str());
    ::close(fd);
}

void RemoveStaleTemporaries(const std::string& dir, const std::string& name, const StateFolder* state) {
    std::optional<StateFolder> opened;
    if (!state) {
        int error = 0;
        opened = StateFolder::Open(false, &error);
        // Without a state folder no record keeps a temporary; one that cannot be read might.
        if (!opened && error != ENOENT) return;
        state = opened ? &*opened : nullptr;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        const auto mark = TemporaryMark(e->d_name, name);
        // A record keeps its temporaries for the next start's recovery.
        if (mark && !(state && state->HasRecord(*mark))) RemoveUnheld(dir + '/' + e->d_name, std::nullopt);
    }
    ::closedir(d);
}
