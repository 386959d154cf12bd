#pragma once
// The launchers' own files, read for the prefixes they name. Each reader takes the file's
// bytes (outside input: any bytes, broken or crafted) and gives what it finds, or nothing.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The library folders listed in a Steam libraryfolders.vdf: its "path" entries, or in the
// older format the numbered keys' values.
QStringList SteamLibraryPaths(const QByteArray& vdf);
// The prefix a Lutris game file names (game: prefix:), "~" expanded; empty when none.
QString LutrisPrefix(const QByteArray& yaml, const QString& home);
// The game's program a Lutris game file names (game: exe:), "~" expanded, when it is an
// absolute path; empty otherwise.
QString LutrisProgram(const QByteArray& yaml, const QString& home);
// The folder a Bottles data.yml keeps the bottles in (custom_bottles_path); empty when none.
QString BottlesCustomPath(const QByteArray& yaml, const QString& home);
// The prefixes a Heroic GamesConfig file names (winePrefix; a Proton one's is below pfx/); a
// game whose settings leave winePrefix out is on `defaultPrefix`.
QStringList HeroicPrefixes(const QByteArray& json, const QString& home,
                           const QString& defaultPrefix = QString());
// Heroic's global default prefix: winePrefix of its config.json's defaultSettings (or, in the
// newer file, settings), else its built-in ~/Games/Heroic/Prefixes/default.
QString HeroicDefaultPrefix(const QByteArray& configJson, const QString& home);
// Heroic's installation folder: defaultInstallPath of the same settings, else ~/Games/Heroic.
QString HeroicInstallPath(const QByteArray& configJson, const QString& home);
// The PortProton folder that ~/.config/PortProton.conf names (its first line); empty when none.
QString PortProtonFolder(const QByteArray& conf, const QString& home);
// Minigalaxy's installation folder: install_dir of its config.json, else ~/GOG Games.
QString MinigalaxyInstallDir(const QByteArray& configJson, const QString& home);
// The prefixes Legendary's config.ini names (wine_prefix, and WINEPREFIX in .env sections).
QStringList LegendaryPrefixes(const QByteArray& ini, const QString& home);
// The prefix a menu entry that Wine wrote names (Exec=env WINEPREFIX="..." wine ...), in each
// way its text can be read; nothing for an entry of ~/.wine, which names none.
QStringList WineMenuEntryPrefixes(const QByteArray& desktop);
