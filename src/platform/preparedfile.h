#pragma once
// Inside the platform layer: a file's new content prepared beside it, for a single replacement
// (atomicfile.cpp) and for the save sets (replacementset.cpp) and their recovery.
#include "platform/saverecord.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>

std::string Native(const QString& path);
// Writes all of it, going on after an interruption; false on an error.
bool WriteAll(int fd, const char* p, size_t n);
// Follows a chain of symlinks to the file that is really written (which may not exist yet).
bool ResolveLinks(std::string& path);
void SyncDirectory(const std::string& dir);
// The file a write reaches: links followed to the end, its folder without links; empty when a
// chain of links has no end.
std::string TargetOf(const QString& hostPath);

// A file's new content, complete and synced in a temporary beside it. While Fd is open the
// temporary has no name yet (O_TMPFILE): a crash cannot leave it behind. Once named, LockFd
// holds a lock on it until it is renamed or dropped: a temporary nobody holds is stale.
struct Prepared : RecordedFile {
    int Fd = -1;
    int LockFd = -1;
};

// Prepares the content of `hostPath` (links followed) in a temporary named for `mark`.
// `unnamed`: an unnamed temporary stays unnamed and open, to be named by NameTemporary.
std::optional<Prepared> PrepareFile(const QString& hostPath, std::initializer_list<QByteArrayView> pieces,
                                    const QByteArray& mark, bool unnamed);
// Gives an unnamed temporary its name (and the prepared file its TempId).
bool NameTemporary(Prepared& p);
// Drops a prepared file: closes an unnamed temporary, removes a named one.
void Discard(Prepared& p);
// Lets go of a named temporary's lock (after its rename).
void Release(Prepared& p);
// A fresh mark: 16 random hex digits.
QByteArray NewMark();
// Removes the temporaries of `name` in `dir` that no save can still want: those whose mark
// names no record of a save, the temporaries of a save that is over.
void RemoveStaleTemporaries(const std::string& dir, const std::string& name);
