/*
 * Opens a folder by walking its absolute path one component at a time, each looked up relative to
 * the descriptor of the one before, so the path is not resolved again from the root. At each step
 * the entry is examined, made if wanted and opened, and then its owner is checked on the open
 * descriptor.
 */
#include "os/ownfolder.h"

#include "os/fdio.h"
#include "os/filename.h"

#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool TrustedOwner(uid_t uid) {
    return uid == 0 || uid == ::geteuid();
}

// Fails with `error` (taken before anything else could change errno).
int Refuse(QString* why, int error, const QByteArray& path, const char* reason) {
    if (why) *why = ReadableFileName(path.toStdString()) + QLatin1String(reason);
    errno = error;
    return -1;
}

} // namespace

int OpenOwnFolder(const QByteArray& path, bool create, bool durable, QString* why) {
    if (!path.startsWith('/') || path.contains('\0'))
        return Refuse(why, EINVAL, path, ": not an absolute path");
    const QList<QByteArray> parts = path.mid(1).split('/');
    UniqueFd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) return Refuse(why, errno, "/", " cannot be opened");
    QByteArray reached;
    qsizetype last = parts.size() - 1;
    // Trailing slashes and dots are dropped so that the stricter owner test meets the real last
    // folder: "/a/b/" splits into a, b and an empty part, and `last` becomes 1.
    while (last > 0 && (parts[last].isEmpty() || parts[last] == "."))
        --last;
    for (qsizetype i = 0; i <= last; ++i) {
        const QByteArray& name = parts[i];
        if (name.isEmpty() || name == ".") continue;
        if (name == "..") return Refuse(why, EINVAL, path, ": a path with \"..\"");
        reached += '/' + name;
        struct stat entry;
        if (::fstatat(dir.Get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !create) return Refuse(why, errno, reached, " cannot be found");
            // EEXIST means that someone else made the entry in between; the second fstatat then
            // examines whatever is there.
            if (::mkdirat(dir.Get(), name.constData(), 0700) != 0 && errno != EEXIST)
                return Refuse(why, errno, reached, " cannot be made");
            if (durable) ::fsync(dir.Get());
            if (::fstatat(dir.Get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                return Refuse(why, errno, reached, " cannot be found");
        }
        // A link that another user planted could lead the program's writes anywhere.
        const bool link = S_ISLNK(entry.st_mode);
        if (link && !TrustedOwner(entry.st_uid))
            return Refuse(why, EPERM, reached, " is a link of another user");
        // An entry seen as no link is opened with O_NOFOLLOW, so the open fails if it has become a
        // link since.
        UniqueFd next(::openat(dir.Get(), name.constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
        if (!next.Valid()) return Refuse(why, errno, reached, " cannot be opened as a folder");
        struct stat opened;
        if (::fstat(next.Get(), &opened) != 0)
            return Refuse(why, errno, reached, " cannot be opened as a folder");
        // For a followed link this judges the folder it leads to. Root may own the folders on the
        // way, but the last must belong to the effective user.
        if (i == last ? opened.st_uid != ::geteuid() : !TrustedOwner(opened.st_uid))
            return Refuse(why, EPERM, reached, " belongs to another user");
        dir = std::move(next);
    }
    // Ownership passes to the caller, who has to close the descriptor.
    return dir.Release();
}
