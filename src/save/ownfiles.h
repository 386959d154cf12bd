#pragma once
// The program's own files (the prefix cache, the chooser's settings): in a folder of its own
// (see OpenOwnFolder: no folder on the way another user's, no link on it another user's);
// read only when the name itself is a regular file of this user (never through a link),
// checked on the descriptor that is read; replaced by a rename over the name itself, so that a
// link planted in its place is replaced, not followed.
#include <QByteArray>
#include <QString>

enum class OwnFileRead { Ok, Missing, Refused };
// Reads the whole file when it is a regular file (not a link) owned by this user of at most
// maxSize bytes, opened without blocking; `why` says what refused it.
OwnFileRead ReadOwnFile(const QString& path, QByteArray& data, qint64 maxSize, QString* why = nullptr);
// A file that must survive a crash of the machine, or a cache whose loss costs only time:
// the rename still replaces it whole, but nothing waits for the disk, and its reader
// rejects a file that a crash left empty or cut.
enum class OwnFileKind { Durable, Cache };
// Replaces the file (mode 0600 for a new one, else its own) with `data` by a rename over the
// name, synced where durable; the folder is made (and, durable, synced with its parent) where
// it is missing.
bool WriteOwnFile(const QString& path, QByteArrayView data, OwnFileKind kind = OwnFileKind::Durable);
