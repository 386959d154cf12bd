#pragma once
// Reading files whole.
#include <QByteArray>
#include <QString>

// Reads a whole file. Returns false when it does not exist, cannot be read, or is larger
// than maxSize bytes (then it is not read at all); a negative maxSize sets no limit.
bool ReadWholeFile(const QString& hostPath, QByteArray& data, qint64 maxSize = -1);

// True when the host file exists and its mode carries no write bit at all (the read-only
// attribute as Wine shows it), or the current user may not write it.
bool IsWriteProtected(const QString& hostPath);
