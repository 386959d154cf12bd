#pragma once
// Finds the Wine prefixes that the player's launchers keep (see LauncherNames) and those of
// them that hold the game. Reads the launchers' files and the prefixes' hives only, and never
// starts Wine; the one file it writes is its cache of what each hive held.
#include "launchers/prefixcache.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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

struct GamePrefix {
    QString Launcher;
    QString Prefix;
    QString GameWinDir;  // the installation folder as the game sees it
    QString GameHostDir; // the same on the host, empty when no drive of the prefix reaches it
};

// Every prefix the launchers know, each folder once (also when reached through links).
QList<PrefixCandidate> CandidatePrefixes(const SearchRoots& roots);
// Those that hold the game's installation-path value. A hive unchanged since the last search
// (in the cache below roots.CacheHome) is not read again.
QList<GamePrefix> FindGamePrefixes(const SearchRoots& roots);
// The game's installation folder in a prefix, if the prefix holds the game. `near`: where the
// search in the hive starts and, afterwards, where it ended (see FindValuesQuickly).
// `prefetch`: as for ReadMachineString, for a hive not in the page cache.
std::optional<QString> GameInstallDir(const QString& prefix, qint64* near = nullptr, bool prefetch = false);

// The launchers the search knows, in its order.
QStringList LauncherNames();
// The same without plain Wine: the products whose prefixes it searches.
QStringList LauncherProducts();

// The library folders listed in a Steam libraryfolders.vdf: its "path" entries, or in the
// older format the numbered keys' values.
QStringList SteamLibraryPaths(const QByteArray& vdf);
// The prefix a Lutris game file names (game: prefix:), "~" expanded; empty when none.
QString LutrisPrefix(const QByteArray& yaml, const QString& home);
// The folder a Bottles data.yml keeps the bottles in (custom_bottles_path); empty when none.
QString BottlesCustomPath(const QByteArray& yaml, const QString& home);
// The prefixes a Heroic GamesConfig file names (winePrefix; a Proton one's is below pfx/); a
// game whose settings leave winePrefix out is on `defaultPrefix`.
QStringList HeroicPrefixes(const QByteArray& json, const QString& home,
                           const QString& defaultPrefix = QString());
// Heroic's global default prefix: defaultSettings.winePrefix of its config.json, else its
// built-in ~/Games/Heroic/Prefixes/default.
QString HeroicDefaultPrefix(const QByteArray& configJson, const QString& home);
// The PortProton folder that ~/.config/PortProton.conf names (its first line); empty when none.
QString PortProtonFolder(const QByteArray& conf, const QString& home);
// Minigalaxy's installation folder: install_dir of its config.json, else ~/GOG Games.
QString MinigalaxyInstallDir(const QByteArray& configJson, const QString& home);
// The prefixes Legendary's config.ini names (wine_prefix, and WINEPREFIX in .env sections).
QStringList LegendaryPrefixes(const QByteArray& ini, const QString& home);
// The prefix a menu entry that Wine wrote names (Exec=env WINEPREFIX="..." wine ...), in each
// way its text can be read; nothing for an entry of ~/.wine, which names none.
QStringList WineMenuEntryPrefixes(const QByteArray& desktop);
