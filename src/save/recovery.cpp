#include "save/recovery.h"

#include "os/fdio.h"
#include "os/filelock.h"
#include "os/filename.h"
#include "save/logging.h"
#include "save/preparedfile.h"
#include "save/saverecord.h"

#include <QDir>
#include <QScopeGuard>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Within(const std::string& path, const std::string& root) {
    return !root.empty() &&
           (path == root || root == "/" || path.compare(0, root.size() + 1, root + "/") == 0);
}

bool WithinAny(const std::string& path, const QList<std::string>& roots) {
    for (const std::string& root : roots)
        if (Within(path, root)) return true;
    return false;
}

// Removes a name only while it is still the file that was opened.
void RemoveIfSame(const QByteArray& path, const struct stat& opened) {
    struct stat now;
    if (::lstat(path.constData(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
        ::unlink(path.constData());
}

// Removes a temporary of a save that is over, where it is provably the one the record named:
// in the save's folders, reached without a link, and the file it named where it had one.
void RemoveTemporary(const RecordedFile& f, const QList<std::string>& roots) {
    if (WithinAny(f.Dir, roots) && RealPath(f.Dir) == f.Dir) RemoveUnheld(f.Temp, f.TempId);
}

enum class Outcome { Done, Pending, Damaged };

Outcome CarryOutDecided(const SaveRecord& record, const QList<std::string>& allowed,
                        const RecoveryHooks& hooks, RecoveryReport& report) {
    // Only its own files: every folder in the save's roots, and those within what this start
    // may write, reached without a link.
    for (const std::string& root : record.Roots)
        if (!WithinAny(root, allowed)) return Outcome::Damaged;
    for (const RecordedFile& f : record.Files) {
        if (!WithinAny(f.Dir, record.Roots)) return Outcome::Damaged;
        struct stat st;
        if (::stat(f.Dir.c_str(), &st) != 0) return Outcome::Pending; // a drive not mounted yet
        if (RealPath(f.Dir) != f.Dir) return Outcome::Damaged;
    }
    bool pending = false;
    for (const RecordedFile& f : record.Files) {
        const auto temp = IdentityOf(f.Temp);
        const auto target = IdentityOf(f.Path);
        if (!SameFile(temp, f.TempId)) {
            // Gone without reaching its file, or someone else's file in its place.
            if (!SameFile(target, f.TempId) && (temp || target == f.Replaced))
                report.NotApplied << DecodeFileName(f.Path.c_str());
            continue;
        }
        if (target == f.Replaced) {
            if (::rename(f.Temp.c_str(), f.Path.c_str()) != 0) {
                qCWarning(lcSave).noquote()
                    << "could not replace" << ReadableFileName(f.Path) << "-" << std::strerror(errno);
                pending = true;
                continue;
            }
            qCInfo(lcSave).noquote() << "replaced" << ReadableFileName(f.Path);
            SyncDirectory(f.Dir);
            continue;
        }
        // Another program (Wine, the game, another editor) changed the file since the save
        // saw it: its content stays; the save's registry values go onto it where that is exact.
        if (hooks.SetValues(f.Path, record.Values)) {
            qCInfo(lcSave).noquote() << "set the interrupted save's values in the newer"
                                     << ReadableFileName(f.Path);
        } else {
            qCWarning(lcSave).noquote()
                << "kept" << ReadableFileName(f.Path) << "- changed since the save saw it";
            report.NotApplied << DecodeFileName(f.Path.c_str());
        }
        ::unlink(f.Temp.c_str());
    }
    return pending ? Outcome::Pending : Outcome::Done;
}

} // namespace

RecoveryReport FinishInterruptedSaves(const SaveScope& scope, const RecoveryHooks& hooks) {
    RecoveryReport report;
    const QByteArray folder = EncodeFileName(SaveStateFolder());
    const QList<QByteArray> names = SaveEntries();
    const std::string prefix = RealPath(EncodeFileName(scope.Prefix).toStdString());
    QList<std::string> allowed{prefix};
    for (const QString& root : scope.Roots)
        allowed << RealPath(EncodeFileName(root).toStdString());
    bool wineChecked = false, wineRunning = false;
    for (const QByteArray& name : names) {
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        const auto closing = qScopeGuard([fd] { ::close(fd); });
        struct stat st;
        const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
        // A save still runs while its record is locked, whatever number its process has.
        if (!own || !LockFile(fd)) {
            if (!own)
                qCWarning(lcSave).noquote()
                    << "passed over" << ReadableFileName(path.toStdString()) << "- not ours";
            continue;
        }
        const auto mark = SaveRecordMark(name);
        if (!mark) {
            // A record cut off while it was written, or one of another version or program.
            if (name.endsWith(".intent.new"))
                qCInfo(lcSave).noquote() << "removed the unfinished" << ReadableFileName(path.toStdString());
            else
                qCWarning(lcSave).noquote()
                    << "removed" << ReadableFileName(path.toStdString()) << "- not a record of this version";
            RemoveIfSame(path, st);
            continue;
        }
        QByteArray text(qsizetype(qMin<qint64>(st.st_size, 4 * 1024 * 1024)), Qt::Uninitialized);
        const ssize_t got =
            st.st_size <= 4 * 1024 * 1024 ? ::pread(fd, text.data(), size_t(text.size()), 0) : -1;
        const auto record = got == text.size() ? ParseSaveRecord(text) : std::nullopt;
        if (!record || record->Mark != *mark) {
            qCWarning(lcSave).noquote()
                << "removed the damaged record" << ReadableFileName(path.toStdString());
            RemoveIfSame(path, st);
            continue;
        }
        if (prefix.empty() || RealPath(record->Prefix) != prefix) { // another prefix's, for its next start
            continue;
        }
        if (!record->Decided) {
            // Cut off before its temporaries all had their names: it never began to replace.
            qCInfo(lcSave).noquote() << "dropping the save that was not begun:"
                                     << ReadableFileName(path.toStdString());
            QList<std::string> roots;
            for (const std::string& root : record->Roots)
                if (WithinAny(root, allowed)) roots << root;
            for (const RecordedFile& f : record->Files)
                RemoveTemporary(f, roots);
            RemoveIfSame(path, st);
            continue;
        }
        if (!wineChecked) {
            wineChecked = true;
            wineRunning = hooks.WineRunning();
        }
        if (wineRunning) {
            // Wine would write its own copy of the registry back over it: at a later start.
            report.WineRunning = true;
            continue;
        }
        qCInfo(lcSave).noquote() << "carrying out the interrupted save of"
                                 << ReadableFileName(path.toStdString());
        switch (CarryOutDecided(*record, allowed, hooks, report)) {
        case Outcome::Done:
            RemoveIfSame(path, st);
            break;
        case Outcome::Pending:
            qCWarning(lcSave).noquote()
                << "kept" << ReadableFileName(path.toStdString()) << "for a later start";
            break;
        case Outcome::Damaged:
            qCWarning(lcSave).noquote() << "removed" << ReadableFileName(path.toStdString())
                                        << "- it names files outside its prefix and game folder";
            RemoveIfSame(path, st);
            break;
        }
    }
    return report;
}
