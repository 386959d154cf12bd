#pragma once
#include <QString>
#include <optional>

// The Wine prefix the editor works on: WINEPREFIX when set and not empty, else ~/.wine.
QString WinePrefix();

// Maps a Windows path of the game (C:\Games\...) to the host file system through the
// prefix's dosdevices links, matching each component without regard to case as Wine does.
// An absolute Unix path is taken as it is; anything else maps to nothing.
std::optional<QString> WinToHostPath(const QString& winPath);
// The same in a given prefix.
std::optional<QString> WinToHostPathIn(const QString& prefix, const QString& winPath);

// The Windows path under which the prefix's Wine sees a host path: the drive whose target
// is the deepest prefix of the path wins, ties go to the lowest letter.
std::optional<QString> HostToWinPath(const QString& hostPath);
