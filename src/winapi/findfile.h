#pragma once
#include <QByteArrayView>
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

// A name that, put into a Windows path, names exactly that entry of its folder: not empty,
// not "." or "..", no \ or /. Linux allows a backslash in a name; such an entry could lead
// a path built from it out of its folder. The other characters Windows forbids make Wine
// refuse the path, which needs no check here.
bool IsPathComponent(const QString& name);

// Case-insensitive match of a file name against a pattern with * and ?, as Wine matches.
bool MatchesWildcard(QStringView name, QStringView pattern);
// The upper case Wine compares names in.
char16_t WineUpper(char16_t c);
// Whether a name is a valid 8.3 name (then it is its own short name).
bool IsDosName(QStringView name);
// The 8.3 short name Wine makes for a long name; empty for a name that is a valid 8.3 name.
QString WineShortName(QStringView name);

// The order in which Wine lists a folder: "." and "..", then the names compared code unit
// by code unit in Wine's upper case, names equal but for case by their own code units.
bool WineNameLess(const QString& a, const QString& b);

// The name Wine's wide functions give a program for a file name's bytes: UTF-8, each broken
// sequence one U+FFFD, as Wine's own decoder cuts them.
QString WineWideName(QByteArrayView bytes);
// The same name as the game's calls get it: in Windows-1252 as Wine maps it (likenesses for
// characters the code page lacks, else '?'), read back as text.
QString GameFileName(const QString& wideName);

// The entries that match a Windows wild-card pattern (dir\*.ext) by their names or their
// short names, with their attribute words, in the order Wine lists them, each named as the
// game gets it (GameFileName). An entry is skipped when it carries hidden, system, volume label
// or directory and the mask lacks that bit; other bits never exclude. Names with characters
// Windows forbids are listed as they are, as Wine lists them.
QList<FindEntry> FindFiles(const QString& winPattern, quint32 mask);

// True only for an existing file; a directory of that name gives false.
bool FileExists(const QString& winPath);
