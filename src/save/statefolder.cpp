/*
 * Works out where the state folder lies, opens it, and does the listing, lookups and syncing
 * through the open descriptor rather than the path. LocksExclude tries out on a throwaway file
 * whether a lock there keeps a second holder out, and remembers the answer for the process, shared
 * by every StateFolder on the same folder.
 */
#include "save/statefolder.h"

#include "os/filelock.h"
#include "os/filename.h"
#include "os/ownfolder.h"
#include "save/logging.h"
#include "save/saverecord.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString g_stateFolder;
} // namespace

QString SaveStateFolder() {
    if (!g_stateFolder.isEmpty()) return g_stateFolder;
    // A relative XDG_STATE_HOME is passed over like an unset one.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (state.startsWith(u'/') ? state : QDir::homePath() + QStringLiteral("/.local/state")) +
           QStringLiteral("/quelvaris-config");
}

void SetSaveStateFolder(const QString& folder) {
    g_stateFolder = folder;
}

std::optional<StateFolder> StateFolder::Open(bool create, int* error, QString* why) {
    const QString path = SaveStateFolder();
    UniqueFd fd(OpenOwnFolder(EncodeFileName(path), create, true, why));
    if (error) *error = fd.Valid() ? 0 : errno;
    if (!fd.Valid()) return std::nullopt;
    return StateFolder(std::move(fd), path);
}

QList<QByteArray> StateFolder::SaveEntries() const {
    QList<QByteArray> names = EntriesAt(Fd());
    names.removeIf([](const QByteArray& name) { return !name.startsWith("save-"); });
    return names;
}

bool StateFolder::HasRecord(const QByteArray& mark) const {
    struct stat st;
    // The link itself is looked at, so a link by that name counts as there, even a dangling one.
    return ::fstatat(Fd(), SaveRecordName(mark).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void StateFolder::Sync() const {
    ::fsync(Fd());
}

bool StateFolder::LocksExclude() const {
    struct stat folder;
    if (::fstat(Fd(), &folder) != 0) return false;
    static QMutex mutex;
    static QHash<QPair<quint64, quint64>, bool> probed; // per folder, for the process's life
    const QMutexLocker locked(&mutex);
    const auto key = qMakePair(quint64(folder.st_dev), quint64(folder.st_ino));
    if (const auto it = probed.constFind(key); it != probed.constEnd()) return *it;
    // Two open file descriptions of one new file: while the first holds its lock, the second
    // must not get one.
    const QByteArray name = "probe-" + NewMark();
    // The name does not start with "save-", so SaveEntries passes over a probe that a kill left
    // behind.
    UniqueFd first(
        ::openat(Fd(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // This answer is not put in the cache, so a later call probes again.
    if (!first.Valid()) return true; // nothing can be written here: the record will say why
    UniqueFd second(::openat(Fd(), name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    // The second try says something only while the first lock is held, hence the order. If the
    // second open or the first lock fails, the answer is false too.
    const bool exclude = second.Valid() && LockFile(first.Get()) && !LockFile(second.Get());
    ::unlinkat(Fd(), name.constData(), 0);
    if (!exclude)
        qCWarning(lcSave).noquote() << "locks in" << ReadableFileName(m_path)
                                    << "do not keep a second holder out";
    probed.insert(key, exclude);
    return exclude;
}

bool SaveRecordsWaiting() {
    const auto folder = StateFolder::Open(false);
    return folder && !folder->SaveEntries().isEmpty();
}
