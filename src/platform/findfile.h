#pragma once
#include <QList>
#include <QString>

// File attribute bits as Windows reports them.
enum : quint32 {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
};

struct FindEntry {
    QString Name;
    quint32 Attr = 0;
};

// Attribute word of a host file as Wine derives it; 0 when the entry cannot be stat'ed
// (missing, dangling link, link loop).
quint32 HostFileAttributes(const QString& hostPath, const QString& name);

// A name Windows allows for one file or folder: not empty, not "." or "..", none of
// \ / : * ? " < > | and no control character. Linux allows them all; such an entry could
// lead a path built from it out of its folder.
bool IsWindowsFileName(const QString& name);

// Case-insensitive match of a long file name against a pattern with * and ?.
bool MatchesWildcard(const QString& name, const QString& pattern);

// The order in which Wine lists a folder: "." and "..", then the names compared code unit
// by code unit in upper case, names equal but for case by their own code units.
bool WineNameLess(const QString& a, const QString& b);

// The entries that match a Windows wild-card pattern (dir\*.ext), with their attribute
// words, in the order Wine lists them. An entry is skipped when it carries hidden, system,
// volume label or directory and the mask lacks that bit; other bits never exclude. Entries
// whose names are no Windows file names are passed over ("." and ".." are listed).
QList<FindEntry> FindFiles(const QString& winPattern, quint32 mask);

// True only for an existing file; a directory of that name gives false.
bool FileExists(const QString& winPath);
