#pragma once
// Finds the Wine prefixes that the player's launchers keep (see LauncherNames) and those of
// them that hold the game. Reads the launchers' files and the prefixes' hives only, and never
// starts Wine; the one file it writes is its cache of what each hive held.
#include "launchers/launcherfiles.h"
#include "launchers/launchertable.h"
#include "launchers/prefixcache.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct GamePrefix {
    QString Launcher;
    QString Prefix;
    QString GameWinDir;          // the installation folder as the game sees it
    QString GameHostDir;         // the same on the host, empty when no drive of the prefix reaches it
    QString Why;                 // why GameHostDir is empty
    bool WriteProtected = false; // the prefix's folder or a hive cannot be written
};

// Whether the editor could not save into a prefix: its folder, system.reg or user.reg not
// writable for this user.
bool PrefixWriteProtected(const QString& prefix);
// The find for a prefix that the player picked, when it holds the game.
std::optional<GamePrefix> PickedPrefix(const QString& launcher, const QString& prefix);

// Those that hold the game's installation-path value. A hive unchanged since the last search
// (in the cache below roots.CacheHome) is not read again.
QList<GamePrefix> FindGamePrefixes(const SearchRoots& roots);
// The game's installation folder in a prefix, if the prefix holds the game. `near`: where the
// search in the hive starts and, afterwards, where it ended (see FindValuesQuickly).
// `prefetch`: as for ReadMachineString, for a hive not in the page cache.
std::optional<QString> GameInstallDir(const QString& prefix, qint64* near = nullptr, bool prefetch = false);
