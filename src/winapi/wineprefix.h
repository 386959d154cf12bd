#pragma once
#include <QString>
#include <optional>

// The Wine prefix that the file and registry layers work on, as the machine is for a
// Windows program: the program sets it once, on the GUI thread, after it has chosen the
// prefix and before the window loads; no other thread reads it. ~/.wine until it is set.
void SetWinePrefix(const QString& prefix);
QString WinePrefix();
// The prefix a WINEPREFIX value names: the value without trailing slashes, ~/.wine when
// it is empty.
QString PrefixFromVariable(const QString& value);

// The name of a folder's entry that equals `name` without regard to case, as Qt folds case
// (not Wine's own table); the first such entry the folder lists; nothing when there is none.
std::optional<QString> FindEntryNoCase(const QString& dir, const QString& name);

// Maps a Windows path of the game (C:\Games\...) to the host file system through the
// prefix's dosdevices links, matching each component without regard to case (FindEntryNoCase).
// An absolute Unix path is taken as it is; anything else maps to nothing, as does a path
// that Wine refuses (a wild card, quote, pipe, angle bracket or control character in it).
std::optional<QString> WinToHostPath(const QString& winPath, QString* why = nullptr);
// The same in a given prefix; `why` says (in German, as the chooser shows it) why a path maps
// to nothing. A drive that the prefix
// lacks is taken as Proton sets it (s: the Steam library that holds the prefix, t: the Steam
// folder); a drive's absolute link target (z: -> /) names a folder as the Wine that wrote it
// saw it: in a sandbox whose home is its own folder, a path below the home lies in that folder.
std::optional<QString> WinToHostPathIn(const QString& prefix, const QString& winPath, QString* why = nullptr);

// A prefix inside a sandbox whose home is its own folder on the host (the Flatpak Steam keeps
// its home in ~/.var/app/com.valvesoftware.Steam): the home as the sandbox names it, and that
// folder.
struct PrefixSandbox {
    QString Home;
    QString Folder;
};
std::optional<PrefixSandbox> SandboxOfPrefix(const QString& prefix);
// Where a path that a program in the sandbox names lies on the host.
QString HostPathFromSandbox(const std::optional<PrefixSandbox>& sandbox, const QString& path);

// The Windows path under which the prefix's Wine sees a host path: the drive whose target
// is the deepest prefix of the path wins, ties go to the lowest letter.
std::optional<QString> HostToWinPath(const QString& hostPath);
