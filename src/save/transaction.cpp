#include "save/transaction.h"

#include "os/fdio.h"
#include "os/filename.h"
#include "save/logging.h"
#include "save/prefixlock.h"
#include "save/recordfile.h"

#include <cerrno>
#include <cstring>
#include <set>

namespace {

Unprotected::Why WhyFor(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? Unprotected::FolderFull
                                                                : Unprotected::FolderUnusable;
}

} // namespace

SaveTransaction::SaveTransaction(SaveScope scope, RecoveryHooks hooks)
    : m_scope(std::move(scope)), m_hooks(std::move(hooks)),
      m_files(std::make_unique<ReplacementSet>(NewMark(), nullptr)) {}

SaveTransaction::~SaveTransaction() {
    // The files first: a record without its temporaries is harmless, temporaries without their
    // record wait for the next save of their file to be cleared away.
    m_files->DiscardAll();
    if (m_record) m_record->Remove();
}

bool SaveTransaction::Protect(const Unprotected& why, const AskUnprotected& ask) {
    static const char* const reasons[] = {"cannot be used", "is full", "grants a lock to two holders"};
    const QString error =
        why.Error ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(why.Error))) : QString();
    qCWarning(lcSave).noquote() << "the state folder" << ReadableFileName(why.Folder)
                                << reasons[why.Reason] + error
                                << "- a save now is not protected against a kill or a second editor";
    const bool go = ask && ask(why);
    qCInfo(lcSave) << (go ? "saving without that protection, as asked" : "nothing saved");
    return go;
}

SaveTransaction::Start SaveTransaction::Begin(int waitMs, const AskUnprotected& ask) {
    int error = 0;
    QString why;
    m_state = StateFolder::Open(true, &error, &why);
    if (!m_state) {
        qCWarning(lcSave).noquote() << "state folder:" << why;
        return Protect({WhyFor(error), SaveStateFolder(), error}, ask) ? Start::Ready : Start::Cancelled;
    }
    m_files = std::make_unique<ReplacementSet>(m_files->Mark(), &*m_state);
    if (!m_state->LocksExclude() && !Protect({Unprotected::LocksShared, m_state->Path(), 0}, ask))
        return Start::Cancelled;
    m_lock = PrefixSaveLock::Acquire(*m_state, m_scope.Prefix, waitMs, &error);
    if (!m_lock) {
        if (error == 0) return Start::Busy;
        if (!Protect({WhyFor(error), m_state->Path(), error}, ask)) return Start::Cancelled;
    } else {
        // Under the lock: no other save of the prefix runs, no other recovery.
        m_recovery = FinishInterruptedSaves(*m_state, m_scope, m_hooks);
    }
    // From here on a record: named temporaries are cleared away after a kill.
    m_record = std::make_unique<RecordFile>(*m_state, m_files->Mark());
    if (!m_record->Write(RecordText(false), false)) {
        const int err = errno;
        m_record.reset();
        if (!Protect({WhyFor(err), m_state->Path(), err}, ask)) return Start::Cancelled;
    }
    m_files->OnNamedTemporary([this] {
        if (m_record) m_record->Write(RecordText(false), false);
    });
    return Start::Ready;
}

bool SaveTransaction::Recover(int waitMs) {
    m_state = StateFolder::Open(false);
    if (!m_state || m_state->SaveEntries().isEmpty()) return true;
    int error = 0;
    m_lock = PrefixSaveLock::Acquire(*m_state, m_scope.Prefix, waitMs, &error);
    if (!m_lock) {
        if (error == 0) return false;
        qCWarning(lcSave) << "no interrupted save is finished without the prefix's lock";
        return true;
    }
    m_recovery = FinishInterruptedSaves(*m_state, m_scope, m_hooks);
    m_lock.reset();
    return true;
}

SaveRecord SaveTransaction::RecordText(bool decided) const {
    SaveRecord r;
    r.Mark = m_files->Mark();
    r.Prefix = RealPath(EncodeFileName(m_scope.Prefix).toStdString());
    if (!r.Prefix.empty()) r.Roots << r.Prefix;
    for (const QString& root : m_scope.Roots) {
        const std::string real = RealPath(EncodeFileName(root).toStdString());
        if (!real.empty() && !r.Roots.contains(real)) r.Roots << real;
    }
    for (const Prepared& p : m_files->Files())
        r.Files.append(p);
    r.Values = m_files->Values();
    r.Decided = decided;
    return r;
}

bool SaveTransaction::NamesAll() {
    bool named = true;
    int error = 0;
    std::set<std::string> dirs;
    for (Prepared& p : m_files->Files()) {
        if (!NameTemporary(p) && named) {
            named = false;
            error = errno;
        }
        dirs.insert(p.Dir);
    }
    // The names reach the disk before the record that says the save is decided.
    for (const std::string& dir : dirs)
        SyncDirectory(dir);
    errno = error;
    return named;
}

void SaveTransaction::ReplaceAll(Result& result) {
    // The renames reach the disk before the record's removal can: the game folder may lie on
    // another file system than the state folder, and nothing orders the writes of two.
    QList<Prepared>& files = m_files->Files();
    std::set<std::string> dirs;
    qsizetype done = 0;
    for (; done < files.size(); ++done) {
        Prepared& p = files[done];
        if (::rename(p.Temp.c_str(), p.Path.c_str()) != 0) {
            result.Error = errno;
            result.Files << DecodeFileName(p.Path.c_str());
            qCWarning(lcSave).noquote()
                << "could not replace" << ReadableFileName(p.Path) << "-" << std::strerror(result.Error);
            break;
        }
        qCInfo(lcSave).noquote() << "replaced" << ReadableFileName(p.Path);
        dirs.insert(p.Dir);
        Release(p);
    }
    for (const std::string& dir : dirs)
        SyncDirectory(dir);
    if (done == files.size()) {
        files.clear();
        if (m_record) m_record->Remove();
        m_record.reset();
        return;
    }
    // The rest is left as it is: the record lets the next start (or save) finish it.
    result.Outcome = m_record ? Result::RenamesLeft : Result::Failed;
    for (qsizetype i = done; i < files.size(); ++i) {
        if (!m_record) ::unlink(files[i].Temp.c_str()); // nothing could finish it later
        Release(files[i]);
    }
    files.clear();
    if (m_record) m_record->Leave();
    m_record.reset();
}

SaveTransaction::Result SaveTransaction::Commit(const AskUnprotected& ask) {
    Result result;
    QList<Prepared>& files = m_files->Files();
    if (files.isEmpty()) {
        if (m_record) m_record->Remove();
        m_record.reset();
        return result;
    }
    // A file that an interrupted save still has to replace is that save's until it has.
    for (const Prepared& p : files)
        if (const QString file = DecodeFileName(p.Path.c_str()); m_recovery.Held.contains(file))
            result.Files << file;
    auto nothing = [this, &result](Result::Kind outcome) {
        m_files->DiscardAll();
        if (m_record) m_record->Remove();
        m_record.reset();
        result.Outcome = outcome;
        return result;
    };
    if (!result.Files.isEmpty()) {
        qCWarning(lcSave).noquote() << "nothing saved: an interrupted save still has to replace"
                                    << result.Files.join(QStringLiteral(", "));
        return nothing(Result::Held);
    }
    // Named under a record that lists the names (a kill now leaves names that the next start
    // removes), then decided: from here on a kill leaves a set that the next start carries out.
    if (m_record) m_record->Write(RecordText(false), false);
    if (!NamesAll()) {
        result.Error = errno;
        qCWarning(lcSave).noquote() << "could not name the new files - nothing saved";
        return nothing(Result::NotNamed);
    }
    if (m_record && !m_record->Write(RecordText(true), true)) {
        const int err = errno;
        if (!Protect({WhyFor(err), m_state->Path(), err}, ask)) return nothing(Result::Cancelled);
        m_record->Remove();
        m_record.reset();
    }
    ReplaceAll(result);
    return result;
}
