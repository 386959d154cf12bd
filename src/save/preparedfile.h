#pragma once
// A file's new content prepared beside it: the piece a single replacement (atomicfile) and a
// save of several files (replacementset) are built of, and what their recovery clears away.
//
//   PrepareFile(path, pieces, mark, unnamed)  the content, complete and synced, in a temporary
//   NameTemporary(p)                          an unnamed temporary gets its name (".NAME.qv<mark>")
//   rename(p.Temp, p.Path), then Release(p)   it replaces the file; its lock is let go
//   Discard(p)                                or it is dropped instead
#include "save/saverecord.h"
#include "save/statefolder.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>

// A file's new content, complete and synced in a temporary beside it. While Fd is open the
// temporary has no name yet (O_TMPFILE): a crash cannot leave it behind. Once named, LockFd
// holds a lock on it until it is renamed or dropped: a temporary nobody holds is stale.
struct Prepared : RecordedFile {
    int Fd = -1;
    int LockFd = -1;
};

// Prepares the content of `hostPath` (links followed) in a temporary named for `mark`, after
// clearing away the stale temporaries of that file (see RemoveStaleTemporaries).
// `unnamed`: an unnamed temporary stays unnamed and open, to be named by NameTemporary.
std::optional<Prepared> PrepareFile(const QString& hostPath, std::initializer_list<QByteArrayView> pieces,
                                    const QByteArray& mark, bool unnamed, const StateFolder* state = nullptr);
// Gives an unnamed temporary its name (and the prepared file its TempId).
bool NameTemporary(Prepared& p);
// Drops a prepared file: closes an unnamed temporary, removes a named one.
void Discard(Prepared& p);
// Lets go of a named temporary's lock (after its rename).
void Release(Prepared& p);
// Whether saves may start with an unnamed temporary file (O_TMPFILE); off, they take the
// named way that file systems without such files (vfat, some FUSE mounts) always take.
void AllowUnnamedTemporaries(bool allowed);

// Removes a temporary that nobody holds (the save that made it is over): a regular file, the
// one expected where an identity is given.
void RemoveUnheld(const std::string& temp, const std::optional<FileIdentity>& expected);
// Removes the temporaries of `name` in `dir` that no save can still want: those nobody holds
// whose mark names no record of a save in `state` (the state folder opened here where none
// is given; where it cannot be read, nothing is removed).
void RemoveStaleTemporaries(const std::string& dir, const std::string& name,
                            const StateFolder* state = nullptr);
