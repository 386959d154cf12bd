#include "save/recovery.h"

#include "os/fdio.h"
#include "os/fileidentity.h"
#include "os/filelock.h"
#include "os/filename.h"
#include "save/logging.h"
#include "save/preparedfile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxRecord = 4 * 1024 * 1024;

bool Within(const std::string& path, const std::string& root) {
    return !root.empty() &&
           (path == root || root == "/" || path.compare(0, root.size() + 1, root + "/") == 0);
}

bool WithinAny(const std::string& path, const QList<std::string>& roots) {
    for (const std::string& root : roots)
        if (Within(path, root)) return true;
    return false;
}

QString Shown(const StateFolder& state, const QByteArray& name) {
    return ReadableFileName(EncodeFileName(state.Path()).toStdString() + '/' + name.toStdString());
}

// Removes an entry of the state folder while it is still the one that was looked at.
void RemoveEntry(const StateFolder& state, const QByteArray& name, const struct stat& seen) {
    struct stat now;
    if (::fstatat(state.Fd(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != seen.st_ino)
        return;
    ::unlinkat(state.Fd(), name.constData(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0);
}

// A prefix that is no more: its folder is missing while the folder above it is there (a drive
// that is not mounted takes the folder above with it).
bool PrefixGone(const std::string& prefix) {
    struct stat st;
    if (::lstat(prefix.c_str(), &st) == 0 || errno != ENOENT) return false;
    const auto slash = prefix.rfind('/');
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : prefix.substr(0, slash);
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The temporary as it is now: a regular file with no other name, else nothing.
std::optional<FileIdentity> OnlyNameOf(const std::string& temp, bool& secondName) {
    const int fd = ::open(temp.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::optional<FileIdentity> id;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        secondName = st.st_nlink != 1;
        id = IdentityFromStat(st, StableFileSystemId(fd));
    }
    ::close(fd);
    return id;
}

// Removes a temporary of a save that is over, where it is provably the one the record named:
// in the save's folders, reached without a link, and the file it named where it had one.
void RemoveTemporary(const RecordedFile& f, const QList<std::string>& roots) {
    if (WithinAny(f.Dir, roots) && RealPath(f.Dir) == f.Dir) RemoveUnheld(f.Temp, f.TempId);
}

// The files of the record that are still to be replaced: their temporary is there.
QStringList StillToReplace(const SaveRecord& record) {
    QStringList files;
    for (const RecordedFile& f : record.Files) {
        bool secondName = false;
        if (SameFile(OnlyNameOf(f.Temp, secondName), f.TempId)) files << DecodeFileName(f.Path.c_str());
    }
    return files;
}

enum class Outcome { Done, Pending, Damaged };

Outcome CarryOutDecided(const SaveRecord& record, const QList<std::string>& allowed,
                        const RecoveryHooks& hooks, RecoveryReport& report) {
    // Only its own files: every folder in the save's roots, reached without a link; every
    // temporary that is there a file of one name. A root that this start may not write (a game
    // folder the prefix's registry no longer names) waits for a start that may.
    for (const std::string& root : record.Roots)
        if (!WithinAny(root, allowed)) return Outcome::Pending;
    for (const RecordedFile& f : record.Files) {
        if (!WithinAny(f.Dir, record.Roots)) return Outcome::Damaged;
        struct stat st;
        if (::stat(f.Dir.c_str(), &st) != 0) return Outcome::Pending; // a drive not mounted yet
        if (RealPath(f.Dir) != f.Dir) return Outcome::Damaged;
        bool secondName = false;
        if (SameFile(OnlyNameOf(f.Temp, secondName), f.TempId) && secondName) return Outcome::Damaged;
    }
    bool pending = false;
    for (const RecordedFile& f : record.Files) {
        bool secondName = false;
        const auto temp = OnlyNameOf(f.Temp, secondName);
        const auto target = IdentityOf(f.Path);
        const QString shown = DecodeFileName(f.Path.c_str());
        if (!SameFile(temp, f.TempId)) {
            // Gone without reaching its file, or someone else's file in its place.
            if (!SameFile(target, f.TempId) && (temp || target == f.Replaced)) report.NotApplied << shown;
            continue;
        }
        if (target == f.Replaced) {
            if (::rename(f.Temp.c_str(), f.Path.c_str()) != 0) {
                const int err = errno;
                qCWarning(lcSave).noquote()
                    << "could not replace" << ReadableFileName(f.Path) << "-" << std::strerror(err);
                report.Failed.append({shown, err});
                pending = true;
                continue;
            }
            qCInfo(lcSave).noquote() << "replaced" << ReadableFileName(f.Path);
            SyncDirectory(f.Dir);
            continue;
        }
        // Another program (Wine, the game, another editor) changed the file since the save
        // saw it: its content stays; the save's registry values go onto it where that is exact.
        int error = 0;
        switch (hooks.SetValues(f.Path, record.Values, error)) {
        case RecoveryHooks::Merge::Applied:
            qCInfo(lcSave).noquote() << "set the interrupted save's values in the newer"
                                     << ReadableFileName(f.Path);
            break;
        case RecoveryHooks::Merge::NotExact:
            qCWarning(lcSave).noquote()
                << "kept" << ReadableFileName(f.Path) << "- changed since the save saw it";
            report.NotApplied << shown;
            break;
        case RecoveryHooks::Merge::Failed:
            // The temporary and the record stay: a later start sets the values.
            qCWarning(lcSave).noquote() << "could not set the interrupted save's values in"
                                        << ReadableFileName(f.Path) << "-" << std::strerror(error);
            report.Failed.append({shown, error});
            pending = true;
            continue;
        }
        ::unlink(f.Temp.c_str());
    }
    return pending ? Outcome::Pending : Outcome::Done;
}

} // namespace

RecoveryReport FinishInterruptedSaves(const StateFolder& state, const SaveScope& scope,
                                      const RecoveryHooks& hooks) {
    RecoveryReport report;
    const std::string prefix = RealPath(EncodeFileName(scope.Prefix).toStdString());
    QList<std::string> allowed{prefix};
    for (const QString& root : scope.Roots)
        allowed << RealPath(EncodeFileName(root).toStdString());
    bool wineChecked = false, wineRunning = false;
    const bool locksWork = state.LocksExclude();
    for (const QByteArray& name : state.SaveEntries()) {
        struct stat st;
        if (::fstatat(state.Fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Nothing but our own regular files belongs here: a link, a FIFO or another user's file
        // in the program's own folder is no record of a save.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            qCWarning(lcSave).noquote() << "removed" << Shown(state, name)
                                        << (S_ISLNK(st.st_mode)    ? "- a link, no record"
                                            : !S_ISREG(st.st_mode) ? "- not a regular file"
                                                                   : "- another user's file");
            RemoveEntry(state, name, st);
            continue;
        }
        UniqueFd fd(::openat(state.Fd(), name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A save still runs while its record is locked, whatever number its process has. Where
        // locks do not keep a second holder out, a record written in the last minute may still
        // be a running save's (a save takes a second or two).
        if (!LockFile(fd.Get()) || (!locksWork && st.st_mtime > ::time(nullptr) - 60)) continue;
        const auto mark = SaveRecordMark(name);
        if (!mark) {
            // A record cut off while it was written, or one of another version or program.
            if (name.endsWith(".intent.new"))
                qCInfo(lcSave).noquote() << "removed the unfinished" << Shown(state, name);
            else
                qCWarning(lcSave).noquote()
                    << "removed" << Shown(state, name) << "- not a record of this version";
            RemoveEntry(state, name, st);
            continue;
        }
        QByteArray text(qsizetype(qMin<qint64>(st.st_size, kMaxRecord)), Qt::Uninitialized);
        const ssize_t got =
            st.st_size <= kMaxRecord ? ::pread(fd.Get(), text.data(), size_t(text.size()), 0) : -1;
        const auto record = got == text.size() ? ParseSaveRecord(text) : std::nullopt;
        if (!record || record->Mark != *mark) {
            qCWarning(lcSave).noquote() << "removed the damaged record" << Shown(state, name);
            RemoveEntry(state, name, st);
            continue;
        }
        if (prefix.empty() || RealPath(record->Prefix) != prefix) {
            // Another prefix's, for its next start; of a prefix that is no more, for none.
            if (PrefixGone(record->Prefix)) {
                qCWarning(lcSave).noquote() << "removed" << Shown(state, name) << "- its prefix"
                                            << ReadableFileName(record->Prefix) << "is gone";
                RemoveEntry(state, name, st);
            }
            continue;
        }
        if (!record->Decided) {
            // Cut off before its temporaries all had their names: it never began to replace.
            qCInfo(lcSave).noquote() << "dropping the save that was not begun:" << Shown(state, name);
            QList<std::string> roots;
            for (const std::string& root : record->Roots)
                if (WithinAny(root, allowed)) roots << root;
            for (const RecordedFile& f : record->Files)
                RemoveTemporary(f, roots);
            RemoveEntry(state, name, st);
            continue;
        }
        if (!wineChecked) {
            wineChecked = true;
            wineRunning = hooks.WineRunning();
        }
        if (wineRunning) {
            // Wine would write its own copy of the registry back over it: at a later start.
            report.WineRunning = true;
            report.Held << StillToReplace(*record);
            continue;
        }
        qCInfo(lcSave).noquote() << "carrying out the interrupted save of" << Shown(state, name);
        switch (CarryOutDecided(*record, allowed, hooks, report)) {
        case Outcome::Done:
            RemoveEntry(state, name, st);
            break;
        case Outcome::Pending:
            qCWarning(lcSave).noquote() << "kept" << Shown(state, name) << "for a later start";
            report.Held << StillToReplace(*record);
            break;
        case Outcome::Damaged:
            qCWarning(lcSave).noquote() << "removed" << Shown(state, name)
                                        << "- it names files outside its prefix and game folder, or a "
                                           "temporary with a second name";
            RemoveEntry(state, name, st);
            break;
        }
    }
    report.Held.removeDuplicates();
    return report;
}
