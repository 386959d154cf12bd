#pragma once
// What the launcher table's entries are built of: where to look, the folders and files found
// there, and the prefixes collected from them.
#include "launchers/prefixcache.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>

// Where to look: the home folder and the XDG folders below it.
struct SearchRoots {
    QString Home;
    QString ConfigHome; // XDG_CONFIG_HOME, else ~/.config
    QString DataHome;   // XDG_DATA_HOME, else ~/.local/share
    QString CacheHome;  // XDG_CACHE_HOME, else ~/.cache; empty: nothing is remembered
    static SearchRoots FromEnvironment();
};

struct PrefixCandidate {
    QString Launcher; // "Steam", "Lutris", "Heroic", "Bottles", "umu", "winetricks", ... or "Wine"
    QString Prefix;   // a folder holding system.reg
    HiveStamp Hive;   // that system.reg as the search found it
};

// The prefixes the launchers name, each folder once (also when reached through links), each
// stamped as its system.reg is found.
class Collector {
public:
    // Takes the folder when it holds a system.reg; logs why not otherwise.
    void Add(const QString& launcher, const QString& folder);
    QList<PrefixCandidate> Result() const { return m_found; }

private:
    QSet<std::pair<quint64, quint64>> m_seen;
    QList<PrefixCandidate> m_found;
};

// A launcher's file, read only when it is a regular file of at most 1 MiB, opened without
// blocking: a FIFO or a device in its place must not hang the search.
QByteArray ReadSmallFile(const QString& path);
// Whether a place where a launcher keeps its files is there; logged either way, so that a
// player's report shows where the search looked.
bool LookIn(const char* launcher, const QString& dir);
// The folders in a folder (links to folders too), whatever bytes their names hold.
QStringList SubFolders(const QString& dir);
// A folder's child whose name equals `name` without regard to case (Steam's "SteamApps").
QString ChildAnyCase(const QString& dir, const QString& name);
// The regular files (links to them too) in a folder whose names end in `suffix`.
QStringList FilesIn(const QString& dir, const QString& suffix);
// The prefix Lutris takes for a game's program when its file names none: the first folder
// above the program that is a prefix (drive_c and user.reg in it), or holds one as "prefix" or
// "pfx"; empty when there is none.
QString PrefixAboveProgram(const QString& program);
