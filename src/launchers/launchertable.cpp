// The launchers the search knows, each with where it keeps its prefixes: the one file that a
// new launcher touches (with a reader in launcherfiles.cpp where its files need one).
#include "launchers/launchertable.h"

#include "launchers/launcherfiles.h"
#include "os/filename.h"

#include <QDir>
#include <QSet>

namespace {

void AddSteam(Collector& c, const SearchRoots& r) {
    const QStringList steamRoots{r.DataHome + QStringLiteral("/Steam"),
                                 r.Home + QStringLiteral("/.steam/steam"),
                                 r.Home + QStringLiteral("/.steam/root"),
                                 r.Home +
                                     QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
                                 r.Home + QStringLiteral("/.var/app/com.valvesoftware.Steam/data/Steam"),
                                 r.Home + QStringLiteral("/snap/steam/common/.local/share/Steam"),
                                 r.Home + QStringLiteral("/.snap/data/steam/common/.local/share/Steam")};
    QStringList libraries;
    QSet<QString> seen;
    auto addLibrary = [&](const QString& dir) {
        const QString canonical = CanonicalPath(dir);
        if (canonical.isEmpty() || seen.contains(canonical)) return;
        seen.insert(canonical);
        libraries << dir;
    };
    for (const QString& root : steamRoots) {
        if (!LookIn("Steam", root)) continue;
        addLibrary(root);
        const QString apps = ChildAnyCase(root, QStringLiteral("steamapps"));
        for (const QString& vdf : {apps.isEmpty() ? QString() : apps + QStringLiteral("/libraryfolders.vdf"),
                                   root + QStringLiteral("/config/libraryfolders.vdf")})
            if (!vdf.isEmpty())
                for (const QString& path : SteamLibraryPaths(ReadSmallFile(vdf)))
                    addLibrary(path);
    }
    for (const QString& library : libraries) {
        if (!LookIn("Steam", library)) continue;
        const QString apps = ChildAnyCase(library, QStringLiteral("steamapps"));
        if (apps.isEmpty()) continue;
        for (const QString& app : SubFolders(ChildAnyCase(apps, QStringLiteral("compatdata"))))
            c.Add(QStringLiteral("Steam"), app + QStringLiteral("/pfx"));
    }
}

void AddLutris(Collector& c, const SearchRoots& r) {
    const QStringList dirs{r.DataHome + QStringLiteral("/lutris/games"),
                           r.ConfigHome + QStringLiteral("/lutris/games"),
                           r.Home + QStringLiteral("/.var/app/net.lutris.Lutris/data/lutris/games"),
                           r.Home + QStringLiteral("/.var/app/net.lutris.Lutris/config/lutris/games")};
    for (const QString& dir : dirs)
        if (LookIn("Lutris", dir))
            for (const QString& yml : FilesIn(dir, QStringLiteral(".yml"))) {
                const QByteArray game = ReadSmallFile(yml);
                const QString prefix = LutrisPrefix(game, r.Home);
                // Without a prefix, Lutris takes the first folder above the game's program
                // that is one, or holds one as "prefix" or "pfx".
                c.Add(QStringLiteral("Lutris"),
                      prefix.isEmpty() ? PrefixAboveProgram(LutrisProgram(game, r.Home)) : prefix);
            }
}

// Heroic natively (also as an AppImage), as a Flatpak, and as a Snap, whose home (for "~" and
// Heroic's default folders) is its own folder ~/snap/heroic/current, where it keeps its settings.
void AddHeroic(Collector& c, const SearchRoots& r) {
    const QString snapHome = r.Home + QStringLiteral("/snap/heroic/current");
    const std::pair<QString, QString> installs[] = {
        {r.ConfigHome + QStringLiteral("/heroic"), r.Home},
        {r.Home + QStringLiteral("/.var/app/com.heroicgameslauncher.hgl/config/heroic"), r.Home},
        {snapHome + QStringLiteral("/.config/heroic"), snapHome}};
    for (const auto& [heroic, home] : installs) {
        const QString dir = heroic + QStringLiteral("/GamesConfig");
        if (!LookIn("Heroic", dir)) continue;
        // A game on the global default prefix has none in its own file.
        const QByteArray global = ReadSmallFile(heroic + QStringLiteral("/config.json"));
        const QString defaultPrefix = HeroicDefaultPrefix(global, home);
        for (const QString& json : FilesIn(dir, QStringLiteral(".json")))
            for (const QString& prefix : HeroicPrefixes(ReadSmallFile(json), home, defaultPrefix))
                c.Add(QStringLiteral("Heroic"), prefix);
        // Newer Heroic leaves a game's prefix out of its file when it is the game's own one below
        // the installation folder, <defaultInstallPath>/Prefixes/<title>: the title is in no file
        // of Heroic's settings, so every folder there counts (a Proton one's below pfx/).
        const QString prefixes = HeroicInstallPath(global, home) + QStringLiteral("/Prefixes");
        if (LookIn("Heroic", prefixes))
            for (const QString& prefix : SubFolders(prefixes)) {
                c.Add(QStringLiteral("Heroic"), prefix + QStringLiteral("/pfx"));
                c.Add(QStringLiteral("Heroic"), prefix);
            }
    }
}

void AddBottles(Collector& c, const SearchRoots& r) {
    QStringList dirs;
    for (const QString& data : {r.DataHome + QStringLiteral("/bottles"),
                                r.Home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles")}) {
        dirs << data + QStringLiteral("/bottles");
        // The player may keep the bottles in a folder of their own.
        const QString custom = BottlesCustomPath(ReadSmallFile(data + QStringLiteral("/data.yml")), r.Home);
        if (!custom.isEmpty()) dirs << custom;
    }
    for (const QString& dir : dirs)
        if (LookIn("Bottles", dir))
            for (const QString& bottle : SubFolders(dir))
                c.Add(QStringLiteral("Bottles"), bottle);
}

// Launchers whose every folder below one place is a prefix.
void AddEachFolder(Collector& c, const QString& launcher, const QString& dir) {
    if (LookIn(qPrintable(launcher), dir))
        for (const QString& prefix : SubFolders(dir))
            c.Add(launcher, prefix);
}

// PortProton keeps every prefix in <its folder>/data/prefixes; the folder the player chose is
// the first line of ~/.config/PortProton.conf. The Flatpak's data folder is its "data" itself.
void AddPortProton(Collector& c, const SearchRoots& r) {
    QStringList dirs;
    const QString chosen =
        PortProtonFolder(ReadSmallFile(r.ConfigHome + QStringLiteral("/PortProton.conf")), r.Home);
    if (!chosen.isEmpty()) dirs << chosen + QStringLiteral("/data/prefixes");
    dirs << r.Home + QStringLiteral("/PortProton/data/prefixes")
         << r.DataHome + QStringLiteral("/PortWINE/PortProton/data/prefixes")
         << r.Home + QStringLiteral("/PortWINE/PortProton/data/prefixes")
         << r.Home + QStringLiteral("/.var/app/ru.linux_gaming.PortProton/data/prefixes");
    for (const QString& dir : dirs)
        AddEachFolder(c, QStringLiteral("PortProton"), dir);
}
// Faugus Launcher, native and as the Flatpak io.github.Faugus.faugus-launcher.
void AddFaugus(Collector& c, const SearchRoots& r) {
    for (const QString& config :
         {r.ConfigHome, r.Home + QStringLiteral("/.var/app/io.github.Faugus.faugus-launcher/config")})
        AddEachFolder(c, QStringLiteral("Faugus Launcher"),
                      config + QStringLiteral("/faugus-launcher/prefixes"));
}
// Minigalaxy installs each game in a folder of its own below its installation folder (the
// player's choice in its config.json, else ~/GOG Games), the game's prefix in it as "prefix";
// natively and as the Flatpak io.github.sharkwouter.Minigalaxy.
void AddMinigalaxy(Collector& c, const SearchRoots& r) {
    QStringList seen;
    for (const QString& config :
         {r.ConfigHome, r.Home + QStringLiteral("/.var/app/io.github.sharkwouter.Minigalaxy/config")}) {
        const QString games =
            MinigalaxyInstallDir(ReadSmallFile(config + QStringLiteral("/minigalaxy/config.json")), r.Home);
        if (seen.contains(games)) continue;
        seen << games;
        if (LookIn("Minigalaxy", games))
            for (const QString& game : SubFolders(games))
                c.Add(QStringLiteral("Minigalaxy"), game + QStringLiteral("/prefix"));
    }
}
// WineGUI keeps each of its bottles as a prefix below ~/.winegui/prefixes.
void AddWineGui(Collector& c, const SearchRoots& r) {
    AddEachFolder(c, QStringLiteral("WineGUI"), r.Home + QStringLiteral("/.winegui/prefixes"));
}
// Legendary's config.ini names prefixes by wine_prefix and by WINEPREFIX in .env sections.
void AddLegendary(Collector& c, const SearchRoots& r) {
    const QString dir = r.ConfigHome + QStringLiteral("/legendary");
    if (!LookIn("Legendary", dir)) return;
    for (const QString& prefix :
         LegendaryPrefixes(ReadSmallFile(dir + QStringLiteral("/config.ini")), r.Home))
        c.Add(QStringLiteral("Legendary"), prefix);
}
void AddWinetricks(Collector& c, const SearchRoots& r) {
    AddEachFolder(c, QStringLiteral("winetricks"), r.DataHome + QStringLiteral("/wineprefixes"));
}
void AddPlayOnLinux(Collector& c, const SearchRoots& r) {
    AddEachFolder(c, QStringLiteral("PlayOnLinux"), r.Home + QStringLiteral("/.PlayOnLinux/wineprefix"));
}
void AddCrossOver(Collector& c, const SearchRoots& r) {
    AddEachFolder(c, QStringLiteral("CrossOver"), r.Home + QStringLiteral("/.cxoffice"));
}
void AddUmu(Collector& c, const SearchRoots& r) {
    AddEachFolder(c, QStringLiteral("umu"), r.Home + QStringLiteral("/Games/umu"));
}
// The .desktop files below a folder, through subfolders to a bounded depth and number: the
// menu entries that Wine writes for each program an installer put into the Start menu.
void DesktopFilesIn(const QString& dir, int depth, QStringList& files) {
    if (depth > 8) return;
    for (const QString& file : FilesIn(dir, QStringLiteral(".desktop")))
        if (files.size() < 5000) files << file;
    for (const QString& sub : SubFolders(dir))
        DesktopFilesIn(sub, depth + 1, files);
}

void AddWine(Collector& c, const SearchRoots& r) {
    c.Add(QStringLiteral("Wine"), r.Home + QStringLiteral("/.wine"));
    AddEachFolder(c, QStringLiteral("Wine"), r.Home + QStringLiteral("/Games"));
    const QString menu = r.DataHome + QStringLiteral("/applications/wine");
    if (!LookIn("Wine", menu)) return;
    QStringList files;
    DesktopFilesIn(menu, 0, files);
    for (const QString& file : files)
        for (const QString& prefix : WineMenuEntryPrefixes(ReadSmallFile(file)))
            c.Add(QStringLiteral("Wine"), prefix);
}

struct Launcher {
    const char* Name;    // as --help names it
    const char* Product; // as the package description names it; none for plain Wine
    void (*Add)(Collector&, const SearchRoots&);
};

// Every launcher the search knows, in the order it looks; --help, the manual page and the
// package description name them from here.
const Launcher kLaunchers[] = {
    {"Steam (Proton)", "Steam (Proton)", AddSteam},
    {"Lutris", "Lutris", AddLutris},
    {"Heroic", "Heroic", AddHeroic},
    {"Bottles", "Bottles", AddBottles},
    {"PortProton", "PortProton", AddPortProton},
    {"Faugus Launcher", "Faugus Launcher", AddFaugus},
    {"Minigalaxy", "Minigalaxy", AddMinigalaxy},
    {"Legendary", "Legendary", AddLegendary},
    {"WineGUI", "WineGUI", AddWineGui},
    {"umu", "umu", AddUmu},
    {"winetricks", "winetricks", AddWinetricks},
    {"PlayOnLinux", "PlayOnLinux", AddPlayOnLinux},
    {"CrossOver", "CrossOver", AddCrossOver},
    {"Wine (~/.wine, die Ordner in ~/Games und Wines Menüeinträge)", nullptr, AddWine},
};

} // namespace

QList<PrefixCandidate> CandidatePrefixes(const SearchRoots& r) {
    Collector c;
    for (const Launcher& l : kLaunchers)
        l.Add(c, r);
    return c.Result();
}

QStringList LauncherNames() {
    QStringList names;
    for (const Launcher& l : kLaunchers)
        names << QString::fromUtf8(l.Name);
    return names;
}

QStringList LauncherProducts() {
    QStringList names;
    for (const Launcher& l : kLaunchers)
        if (l.Product) names << QString::fromUtf8(l.Product);
    return names;
}
