/*
 * Reads and replaces a file by its name within an opened folder, so that the steps after the
 * folder's check all work on that same folder. Both ways split the path first; reading then judges
 * the opened file before taking its content, while writing notes the old file's mode, clears left
 * temporaries and puts a newly marked one in place.
 */
#include "save/ownfiles.h"

#include "os/fdio.h"
#include "os/filelock.h"
#include "os/filename.h"
#include "os/ownfolder.h"
#include "save/saverecord.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder and the name of a path.
std::pair<QByteArray, QByteArray> Split(const QString& path) {
    const QByteArray bytes = EncodeFileName(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    // "/a/b" gives "/a" and "b"; for "/b" the slash is at 0, where left() would give an empty
    // folder, so "/" is used.
    return {slash <= 0 ? QByteArray("/") : bytes.left(slash), bytes.mid(slash + 1)};
}

// Removes what an earlier writing of the file left: its temporaries (".NAME.<mark>") that no
// writer holds locked.
void RemoveLeftTemporaries(int folder, const QByteArray& name) {
    // For "cache" the stem is ".cache."; what follows must pass as a mark once put into the form
    // of a record's name, so another file that merely shares the stem stays.
    const QByteArray stem = '.' + name + '.';
    for (const QByteArray& entry : EntriesAt(folder)) {
        if (!entry.startsWith(stem) || !SaveRecordMark("save-" + entry.sliced(stem.size()) + ".intent"))
            continue;
        // O_NONBLOCK keeps a FIFO of that name from stalling the open. The descriptor, and with it
        // the lock, lasts until after the unlink.
        UniqueFd fd(::openat(folder, entry.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (fd.Valid() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && LockFile(fd.Get()))
            ::unlinkat(folder, entry.constData(), 0);
    }
}

} // namespace

OwnFileRead ReadOwnFile(const QString& path, QByteArray& data, qint64 maxSize, QString* why) {
    data.clear();
    const auto [dir, name] = Split(path);
    QString folderWhy;
    UniqueFd folder(OpenOwnFolder(dir, false, false, &folderWhy));
    if (!folder.Valid()) {
        // A missing folder means the same to the caller as a missing file, so `why` is left alone.
        if (errno == ENOENT) return OwnFileRead::Missing;
        if (why) *why = folderWhy;
        return OwnFileRead::Refused;
    }
    UniqueFd fd(::openat(folder.Get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        if (errno == ENOENT) return OwnFileRead::Missing;
        // With O_NOFOLLOW, opening a symlink fails with ELOOP.
        if (why) *why = errno == ELOOP ? QStringLiteral("a link") : QStringLiteral("cannot be opened");
        return OwnFileRead::Refused;
    }
    struct stat st;
    QString refusal;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        refusal = QStringLiteral("not a regular file");
    else if (st.st_uid != ::geteuid())
        refusal = QStringLiteral("owned by another user");
    else if (st.st_size > maxSize)
        refusal = QStringLiteral("larger than %1 bytes").arg(maxSize);
    // The first check that fails gives the reason; a size of exactly maxSize still passes.
    if (!refusal.isEmpty()) {
        if (why) *why = refusal;
        return OwnFileRead::Refused;
    }
    data.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    // A short read goes on from `got`. A file that shrank meanwhile ends the loop with 0, and the
    // buffer is then cut to what came.
    while (got < data.size()) {
        const ssize_t n = ::read(fd.Get(), data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    data.truncate(got); // a file that grew while it was read is taken as far as its size said
    return OwnFileRead::Ok;
}

bool WriteOwnFile(const QString& path, QByteArrayView data, OwnFileKind kind) {
    const bool durable = kind == OwnFileKind::Durable;
    const auto [dir, name] = Split(path);
    UniqueFd folder(OpenOwnFolder(dir, true, durable));
    if (!folder.Valid()) return false;
    struct stat old;
    // Only a regular file of this user hands on its mode; a link or another user's file counts as
    // absent, giving 0600.
    const bool existed = ::fstatat(folder.Get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(old.st_mode) && old.st_uid == ::geteuid();
    RemoveLeftTemporaries(folder.Get(), name);
    return ReplaceInFolder(folder.Get(), '.' + name + '.' + NewMark(), name, data,
                           existed ? (old.st_mode & 07777) : 0600, durable)
        .Valid();
}
