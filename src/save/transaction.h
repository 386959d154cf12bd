#pragma once
// One save of a prefix's files, from its lock to the report; what "Speichern", the change of the
// game folder and "Struktur anlegen" run, and the load for its part (Recover):
//
//   SaveTransaction save(scope, hooks);
//   save.Begin(waitMs, ask)    takes the prefix's lock, finishes an interrupted save of the
//                              prefix under it (save.Recovery() tells how that went) and
//                              writes the save's record; Ready, or why not
//   ... the writers prepare their files in save.Files() ...
//   save.Commit(ask)           replaces every prepared file, or none
//   (destroyed)                drops what was not committed; lets go of the lock
//
// A kill at any moment leaves every file of the save old, or every file new once the next
// start's recovery has run. Where that cannot be promised (see Unprotected), `ask` is asked
// before anything is written; without its yes nothing is.
#include "save/recovery.h"
#include "save/replacementset.h"
#include "save/statefolder.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Why a save cannot be protected against a kill and against a second editor.
struct Unprotected {
    enum Why {
        FolderUnusable, // the state folder cannot be made, opened or written (read-only, a link ...)
        FolderFull,     // no room left for the save's record
        LocksShared,    // its file system grants a lock to two holders at once
    } Reason;
    QString Folder; // the state folder
    int Error = 0;  // errno, where there is one
};
// Whether to save without that protection.
using AskUnprotected = std::function<bool(const Unprotected&)>;

class PrefixSaveLock;
class RecordFile;

class SaveTransaction {
public:
    SaveTransaction(SaveScope scope, RecoveryHooks hooks);
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    enum class Start {
        Ready,     // the writers may prepare their files
        Busy,      // another editor holds the prefix's lock after the wait
        Cancelled, // the save cannot be protected and `ask` said no
    };
    Start Begin(int waitMs, const AskUnprotected& ask);
    // The load's part: the lock, the recovery, and the lock let go again. False when another
    // editor held the lock all the while.
    bool Recover(int waitMs);
    // What the recovery under the lock did (empty before it ran, or where nothing waited).
    const RecoveryReport& Recovery() const { return m_recovery; }

    ReplacementSet& Files() { return *m_files; }

    struct Result {
        enum Kind {
            Saved,       // every file replaced (or nothing to replace)
            NotNamed,    // the prepared files could not be named: nothing replaced
            RenamesLeft, // a rename failed: the rest waits for the next start (Error: its errno)
            Failed,      // a rename failed and nothing can finish the rest (no record)
            Held,        // an interrupted save still holds some of the files: nothing replaced
            Cancelled,   // the record could not be written and `ask` said no: nothing replaced
        } Outcome = Saved;
        QStringList Files; // the held files, or the file whose rename failed
        int Error = 0;
    };
    Result Commit(const AskUnprotected& ask);

private:
    bool Protect(const Unprotected& why, const AskUnprotected& ask);
    bool NamesAll();
    void ReplaceAll(Result& result);
    SaveRecord RecordText(bool decided) const;

    SaveScope m_scope;
    RecoveryHooks m_hooks;
    std::optional<StateFolder> m_state;
    std::unique_ptr<PrefixSaveLock> m_lock;
    std::unique_ptr<RecordFile> m_record;
    std::unique_ptr<ReplacementSet> m_files;
    RecoveryReport m_recovery;
};
