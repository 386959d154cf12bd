#include "save/ownfiles.h"

#include "os/fdio.h"
#include "os/filename.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ParentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

OwnFileRead ReadOwnFile(const QString& path, QByteArray& data, qint64 maxSize, QString* why) {
    data.clear();
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return OwnFileRead::Missing;
        if (why) *why = errno == ELOOP ? QStringLiteral("a link") : QStringLiteral("cannot be opened");
        return OwnFileRead::Refused;
    }
    struct stat st;
    QString refusal;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refusal = QStringLiteral("not a regular file");
    else if (st.st_uid != ::getuid())
        refusal = QStringLiteral("owned by another user");
    else if (st.st_size > maxSize)
        refusal = QStringLiteral("larger than %1 bytes").arg(maxSize);
    if (refusal.isEmpty()) {
        data.resize(qsizetype(st.st_size));
        qsizetype got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        data.truncate(got);
        // A file that grew while it was read is taken as far as its size said.
    }
    ::close(fd);
    if (!refusal.isEmpty()) {
        data.clear();
        if (why) *why = refusal;
        return OwnFileRead::Refused;
    }
    return OwnFileRead::Ok;
}

bool MakeOwnFolder(const QString& dir, OwnFileKind kind) {
    const QByteArray bytes = EncodeFileName(dir);
    struct stat st;
    if (::stat(bytes.constData(), &st) == 0) return S_ISDIR(st.st_mode);
    if (bytes.size() <= 1 || !MakeOwnFolder(DecodeFileName(ParentOf(bytes)), kind)) return false;
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) return false;
    if (kind == OwnFileKind::Durable) SyncDirectory(ParentOf(bytes).toStdString());
    return true;
}

bool WriteOwnFile(const QString& path, QByteArrayView data, OwnFileKind kind) {
    const QByteArray target = EncodeFileName(path);
    const QByteArray dir = ParentOf(target);
    if (!MakeOwnFolder(DecodeFileName(dir), kind)) return false;
    struct stat old;
    const bool existed = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    std::string temp = (dir + "/." + target.mid(dir.size() + 1) + ".XXXXXX").toStdString();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data.data(), size_t(data.size()));
    ok = ok && ::fchmod(fd, existed && old.st_uid == ::getuid() ? (old.st_mode & 07777) : 0600) == 0;
    ok = ok && (kind == OwnFileKind::Cache || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.constData()) == 0;
    if (!ok) {
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    if (kind == OwnFileKind::Durable) SyncDirectory(dir.toStdString());
    return true;
}
