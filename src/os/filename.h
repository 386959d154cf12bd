#pragma once
// File names are bytes. A name that is not valid UTF-8 (a byte 0xE4 from an old archive) is
// kept as a text by taking each byte of an invalid sequence as the lone code unit U+DC80 + its
// value less 0x80, and turned back into the same bytes; Qt's own file classes would pass such
// a name over or alter it, so the layers that meet the players' folder names use these.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);
// The name for people: each byte that is not UTF-8, and each control character, as \xHH;
// a backslash as \\ where `escapeBackslash` (a line of --list-prefixes), tab and newline as
// \t and \n there too.
QString ReadableFileName(QStringView name, bool escapeBackslash = false);
// The same for a path given as its bytes.
QString ReadableFileName(const std::string& bytes);

// What stat and lstat tell of a path given as a decoded name.
bool IsDirectory(const QString& path);   // following links
bool IsRegularFile(const QString& path); // following links
bool Exists(const QString& path);        // the entry itself, a dangling link too
// The target a link names, as written; nothing when the path is no link.
std::optional<QString> LinkTarget(const QString& path);
// The path with every link resolved; empty when it does not exist.
QString CanonicalPath(const QString& path);
std::string RealPath(const std::string& path);
// A folder's device and inode as Wine names its server folder ("fe00-a7204a"); empty when
// the folder cannot be found.
QString DeviceInodeName(const QString& path);
// The entries of a folder (no "." and ".."), in the folder's own order.
QStringList FolderEntries(const QString& dir);
