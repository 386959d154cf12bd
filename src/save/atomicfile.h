#pragma once
#include <QByteArray>
#include <QString>
#include <initializer_list>

// Replaces a file's whole content so that a crash at any moment leaves either the old or
// the new content: the data goes to a new file beside it, is synced, and is renamed over the
// old one. A symlink is followed, so its target changes; the old file's mode is kept.
// Returns false with errno set when the file could not be written; the old file is untouched.
// For one file of a save of several, see ReplacementSet.
bool WriteFileAtomically(const QString& hostPath, QByteArrayView data);
// The same with the content given in pieces, written one after the other.
bool WriteFileAtomically(const QString& hostPath, std::initializer_list<QByteArrayView> pieces);
