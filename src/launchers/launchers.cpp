#include "launchers/launchers.h"

#include "launchers/logging.h"
#include "launchers/prefixcache.h"
#include "os/filename.h"
#include "os/filereading.h"
#include "registry/regbindings.h"
#include "save/atomicfile.h"
#include "winapi/wineprefix.h"
#include "wine/winregistry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

namespace {

const qint64 kMaxLauncherFile = 1024 * 1024; // far above any real one

// A launcher's file, read only when it is a regular file of at most 1 MiB, opened without
// blocking: a FIFO or a device in its place must not hang the search.
QByteArray ReadSmallFile(const QString& path) {
    QByteArray data;
    if (!ReadWholeFile(path, data, kMaxLauncherFile)) {
        if (Exists(path))
            qCWarning(lcLaunchers).noquote()
                << "passed over" << ReadableFileName(path) << "- not a small regular file";
        return QByteArray();
    }
    return data;
}

// Flow collections ([ and {) nested deeper than any launcher writes them are passed over
// before the parser sees them. Block nesting costs a line's indentation a level, so a file
// within the size limit cannot nest deep enough to matter.
bool ShallowYaml(const QByteArray& yaml) {
    int depth = 0;
    for (const char c : yaml) {
        if (c == '[' || c == '{') {
            if (++depth > 64) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

QString ExpandHome(QString path, const QString& home) {
    if (path == QStringLiteral("~")) return home;
    if (path.startsWith(QStringLiteral("~/"))) return home + path.mid(1);
    return path;
}

// Whether a place where a launcher keeps its files is there; logged either way, so that a
// player's report shows where the search looked.
bool LookIn(const char* launcher, const QString& dir) {
    const bool there = IsDirectory(dir);
    if (there)
        qCInfo(lcLaunchers).noquote() << launcher << "looks in" << ReadableFileName(dir);
    else
        qCInfo(lcLaunchers).noquote() << launcher << "looks in" << ReadableFileName(dir) << "- not there";
    return there;
}

// The entries of a folder that pass `keep`, as paths in the order of their names' bytes.
template <typename Keep> QStringList EntriesIn(const QString& dir, Keep keep) {
    std::vector<std::pair<QByteArray, QString>> names;
    for (const QString& name : FolderEntries(dir))
        names.emplace_back(EncodeFileName(name), name);
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const auto& [bytes, name] : names)
        if (keep(name, dir + u'/' + name)) paths << dir + u'/' + name;
    return paths;
}

// The folders in a folder (links to folders too), whatever bytes their names hold.
QStringList SubFolders(const QString& dir) {
    return EntriesIn(dir, [](const QString&, const QString& path) { return IsDirectory(path); });
}

// A folder's child whose name equals `name` without regard to case (Steam's "SteamApps").
QString ChildAnyCase(const QString& dir, const QString& name) {
    if (IsDirectory(dir + u'/' + name)) return dir + u'/' + name;
    const auto found = FindEntryNoCase(dir, name);
    return found && IsDirectory(dir + u'/' + *found) ? dir + u'/' + *found : QString();
}

// The regular files (links to them too) in a folder whose names end in `suffix`.
QStringList FilesIn(const QString& dir, const QString& suffix) {
    return EntriesIn(dir, [&suffix](const QString& name, const QString& path) {
        return name.endsWith(suffix) && IsRegularFile(path);
    });
}

class Collector {
public:
    void Add(const QString& launcher, const QString& folder) {
        if (folder.isEmpty()) return;
        struct stat hive, dir;
        const bool found =
            ::stat(EncodeFileName(folder + QStringLiteral("/system.reg")).constData(), &hive) == 0;
        if (!found || !S_ISREG(hive.st_mode) || ::stat(EncodeFileName(folder).constData(), &dir) != 0) {
            qCInfo(lcLaunchers).noquote()
                << launcher << ReadableFileName(folder)
                << "passed over:" << (found ? "system.reg is not a regular file" : "no system.reg");
            return;
        }
        // The same folder reached through links counts once.
        const auto id = std::make_pair(quint64(dir.st_dev), quint64(dir.st_ino));
        if (m_seen.contains(id)) {
            qCInfo(lcLaunchers).noquote()
                << launcher << ReadableFileName(folder) << "passed over: already seen";
            return;
        }
        m_seen.insert(id);
        // Stamped before the hive is read: a change during the reading shows at the next start.
        m_found.append({launcher, QDir::cleanPath(folder), IdentityFromStat(hive)});
    }
    QList<PrefixCandidate> Result() const { return m_found; }

private:
    QSet<std::pair<quint64, quint64>> m_seen;
    QList<PrefixCandidate> m_found;
};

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
            for (const QString& yml : FilesIn(dir, QStringLiteral(".yml")))
                c.Add(QStringLiteral("Lutris"), LutrisPrefix(ReadSmallFile(yml), r.Home));
}

void AddHeroic(Collector& c, const SearchRoots& r) {
    for (const QString& heroic :
         {r.ConfigHome + QStringLiteral("/heroic"),
          r.Home + QStringLiteral("/.var/app/com.heroicgameslauncher.hgl/config/heroic")}) {
        const QString dir = heroic + QStringLiteral("/GamesConfig");
        if (!LookIn("Heroic", dir)) continue;
        // A game on the global default prefix has none in its own file.
        const QString defaultPrefix =
            HeroicDefaultPrefix(ReadSmallFile(heroic + QStringLiteral("/config.json")), r.Home);
        for (const QString& json : FilesIn(dir, QStringLiteral(".json")))
            for (const QString& prefix : HeroicPrefixes(ReadSmallFile(json), r.Home, defaultPrefix))
                c.Add(QStringLiteral("Heroic"), prefix);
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

// A path below a drive of the prefix, with the drive's link (dosdevices/c: -> ../drive_c)
// followed by its text only: the path is shown below the prefix as the launcher names it,
// not with every other link on the way resolved.
QString HostPathAsNamed(const QString& prefix, const QString& host) {
    const QString devices = prefix + QStringLiteral("/dosdevices/");
    if (!host.startsWith(devices) || host.size() < devices.size() + 2 || host[devices.size() + 1] != u':')
        return host;
    const QString drive = host.left(devices.size() + 2);
    const std::optional<QString> target = LinkTarget(drive);
    if (!target) return host;
    const QString absolute = target->startsWith(u'/') ? *target : devices + *target;
    return QDir::cleanPath(absolute + host.mid(drive.size()));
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
void AddFaugus(Collector& c, const SearchRoots& r) {
    AddEachFolder(c, QStringLiteral("Faugus Launcher"),
                  r.ConfigHome + QStringLiteral("/faugus-launcher/prefixes"));
}
// Minigalaxy installs each game in a folder of its own below its installation folder (the
// player's choice in its config.json, else ~/GOG Games), the game's prefix in it as "prefix".
void AddMinigalaxy(Collector& c, const SearchRoots& r) {
    const QString games =
        MinigalaxyInstallDir(ReadSmallFile(r.ConfigHome + QStringLiteral("/minigalaxy/config.json")), r.Home);
    if (LookIn("Minigalaxy", games))
        for (const QString& game : SubFolders(games))
            c.Add(QStringLiteral("Minigalaxy"), game + QStringLiteral("/prefix"));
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
    {"umu", "umu", AddUmu},
    {"winetricks", "winetricks", AddWinetricks},
    {"PlayOnLinux", "PlayOnLinux", AddPlayOnLinux},
    {"CrossOver", "CrossOver", AddCrossOver},
    {"Wine (~/.wine, die Ordner in ~/Games und Wines Menüeinträge)", nullptr, AddWine},
};

} // namespace

SearchRoots SearchRoots::FromEnvironment() {
    SearchRoots r;
    r.Home = QDir::homePath();
    r.ConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (r.ConfigHome.isEmpty() || !r.ConfigHome.startsWith(u'/'))
        r.ConfigHome = r.Home + QStringLiteral("/.config");
    r.DataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (r.DataHome.isEmpty() || !r.DataHome.startsWith(u'/'))
        r.DataHome = r.Home + QStringLiteral("/.local/share");
    r.CacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (r.CacheHome.isEmpty() || !r.CacheHome.startsWith(u'/'))
        r.CacheHome = r.Home + QStringLiteral("/.cache");
    return r;
}

QStringList SteamLibraryPaths(const QByteArray& vdf) {
    // Text KeyValues: quoted strings (with \ escapes), braces, // comments. Read as a stream of
    // key-value pairs, keeping only the paths: "path" "/..." in a library's block, or, in the
    // older format, a numbered key whose value is the path itself.
    QStringList paths;
    QByteArray key, text;
    bool haveKey = false;
    for (qsizetype i = 0; i < vdf.size();) {
        const char c = vdf[i];
        if (c == '/' && i + 1 < vdf.size() && vdf[i + 1] == '/') {
            while (i < vdf.size() && vdf[i] != '\n')
                ++i;
        } else if (c == '"') {
            text.clear();
            for (++i; i < vdf.size() && vdf[i] != '"'; ++i) {
                if (vdf[i] == '\\' && i + 1 < vdf.size()) ++i;
                text += vdf[i];
            }
            ++i;
            if (!haveKey) {
                key = text;
                haveKey = true;
                continue;
            }
            haveKey = false;
            bool numbered = false;
            key.toULongLong(&numbered);
            if ((key.compare("path", Qt::CaseInsensitive) == 0 || numbered) && text.startsWith('/'))
                paths << QString::fromUtf8(text);
        } else {
            if (c == '{' || c == '}') haveKey = false; // a key opened a block, or a block ended
            ++i;
        }
    }
    return paths;
}

namespace {
// Follows a YAML document's events to the scalar under nested keys of its top mapping,
// keeping only the open mappings and sequences: no tree of the whole file is built, so a
// file of a million list entries costs no more memory than a small one. A file of more
// nodes than any launcher writes is given up early (as broken), so it costs little time too.
class KeyPathFinder : public YAML::EventHandler {
public:
    explicit KeyPathFinder(std::initializer_list<const char*> keys) : m_keys(keys.begin(), keys.end()) {}
    const std::optional<std::string>& Found() const { return m_found; }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override { Leaf(std::nullopt); }
    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
        const auto it = m_anchors.find(anchor);
        Leaf(it == m_anchors.end() ? std::nullopt : std::optional<std::string>(it->second));
    }
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                  const std::string& value) override {
        if (anchor != YAML::NullAnchor) m_anchors[anchor] = value;
        Leaf(value);
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        Open(false);
    }
    void OnSequenceEnd() override { Close(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        Open(true);
    }
    void OnMapEnd() override { Close(); }

private:
    struct Frame {
        bool map = false;
        bool atKey = true; // in a mapping: the next node is a key
        int level = -1;    // the index into m_keys that this mapping's keys are matched with; -1 off the path
        bool keyMatches = false;
    };
    // Whether the node that starts now is the value of the key that m_keys names at `level`.
    int ValueLevel() const {
        if (m_stack.empty()) return -1;
        const Frame& f = m_stack.back();
        return f.map && !f.atKey && f.level >= 0 && f.keyMatches ? f.level : -1;
    }
    void Count() {
        if (++m_nodes > 50000) throw std::length_error("too many YAML nodes");
    }
    void Leaf(const std::optional<std::string>& value) {
        Count();
        if (m_stack.empty()) return;
        Frame& f = m_stack.back();
        if (f.map && f.atKey) {
            f.keyMatches = f.level >= 0 && value && *value == m_keys[size_t(f.level)];
            f.atKey = false;
            return;
        }
        if (ValueLevel() == int(m_keys.size()) - 1 && !m_found && value) m_found = value;
        if (f.map) f.atKey = true;
    }
    void Open(bool map) {
        Count();
        int level = -1;
        if (m_stack.empty())
            level = map ? 0 : -1;
        else if (const int parent = ValueLevel(); parent >= 0 && parent + 1 < int(m_keys.size()) && map)
            level = parent + 1;
        // A mapping or sequence used as a key matches no key.
        if (!m_stack.empty() && m_stack.back().map && m_stack.back().atKey) m_stack.back().keyMatches = false;
        m_stack.push_back({map, true, level, false});
    }
    void Close() {
        m_stack.pop_back();
        if (!m_stack.empty() && m_stack.back().map) m_stack.back().atKey = !m_stack.back().atKey;
    }

    std::vector<std::string> m_keys;
    std::vector<Frame> m_stack;
    std::map<YAML::anchor_t, std::string> m_anchors;
    std::optional<std::string> m_found;
    int m_nodes = 0;
};

// The path a YAML file gives under nested keys, "~" expanded; empty when it gives none or the
// file is broken (a broken file is passed over).
QString YamlPath(const QByteArray& yaml, std::initializer_list<const char*> keys, const QString& home) {
    if (!ShallowYaml(yaml)) return QString();
    try {
        std::istringstream in(yaml.toStdString());
        YAML::Parser parser(in);
        KeyPathFinder finder(keys);
        parser.HandleNextDocument(finder);
        if (!finder.Found()) return QString();
        return ExpandHome(QString::fromStdString(*finder.Found()), home);
    } catch (const std::exception&) {
        return QString();
    }
}
} // namespace

QString LutrisPrefix(const QByteArray& yaml, const QString& home) {
    return YamlPath(yaml, {"game", "prefix"}, home);
}

QString BottlesCustomPath(const QByteArray& yaml, const QString& home) {
    return YamlPath(yaml, {"custom_bottles_path"}, home);
}

QStringList HeroicPrefixes(const QByteArray& json, const QString& home, const QString& defaultPrefix) {
    QStringList prefixes;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) return prefixes;
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().isObject()) continue;
        const QJsonObject game = it.value().toObject();
        const QJsonValue named = game.value(QStringLiteral("winePrefix"));
        const QString prefix = named.isString() ? ExpandHome(named.toString(), home) : defaultPrefix;
        if (prefix.isEmpty() || prefixes.contains(prefix)) continue;
        // A Proton prefix keeps its Wine prefix below pfx/; take whichever holds the hives.
        prefixes << prefix + QStringLiteral("/pfx") << prefix;
    }
    return prefixes;
}

QString HeroicDefaultPrefix(const QByteArray& configJson, const QString& home) {
    const QJsonValue named = QJsonDocument::fromJson(configJson)
                                 .object()
                                 .value(QStringLiteral("defaultSettings"))
                                 .toObject()
                                 .value(QStringLiteral("winePrefix"));
    if (named.isString() && !named.toString().isEmpty()) return ExpandHome(named.toString(), home);
    return home + QStringLiteral("/Games/Heroic/Prefixes/default");
}

QString PortProtonFolder(const QByteArray& conf, const QString& home) {
    const QString line = DecodeFileName(conf.left(conf.indexOf('\n'))).trimmed();
    return line.startsWith(u'/') || line.startsWith(u'~') ? ExpandHome(line, home) : QString();
}

QString MinigalaxyInstallDir(const QByteArray& configJson, const QString& home) {
    const QJsonValue dir = QJsonDocument::fromJson(configJson).object().value(QStringLiteral("install_dir"));
    if (dir.isString() && !dir.toString().isEmpty()) return ExpandHome(dir.toString(), home);
    return home + QStringLiteral("/GOG Games");
}

QStringList LegendaryPrefixes(const QByteArray& ini, const QString& home) {
    QStringList prefixes;
    for (const QByteArray& raw : ini.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || line.startsWith(';') || line.startsWith('#')) continue;
        const QByteArray key = line.left(eq).trimmed();
        if (key != "wine_prefix" && key != "WINEPREFIX") continue;
        const QString value = ExpandHome(DecodeFileName(line.mid(eq + 1).trimmed()), home);
        if (value.startsWith(u'/') && !prefixes.contains(value)) prefixes << value;
    }
    return prefixes;
}

QStringList WineMenuEntryPrefixes(const QByteArray& desktop) {
    // Wine writes "Exec=env WINEPREFIX="<prefix>" wine ..." with the prefix's bytes as they are;
    // other tools escape as desktop entries do or leave the quotes out. Each reading is a
    // candidate; only one that holds a prefix counts.
    QStringList prefixes;
    for (const QByteArray& raw : desktop.split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r')) line.chop(1);
        if (!line.startsWith("Exec=")) continue;
        QByteArray rest = line.mid(5).trimmed();
        if (!rest.startsWith("env ")) continue;
        rest = rest.mid(4).trimmed();
        if (rest.startsWith("\"WINEPREFIX=")) rest = "WINEPREFIX=\"" + rest.mid(12);
        if (!rest.startsWith("WINEPREFIX=")) continue;
        rest = rest.mid(11);
        auto add = [&prefixes](const QByteArray& bytes) {
            const QString path = DecodeFileName(bytes);
            if (path.startsWith(u'/') && !prefixes.contains(path)) prefixes << path;
        };
        if (!rest.startsWith('"')) {
            const qsizetype end = rest.indexOf(' ');
            add(end < 0 ? rest : rest.left(end));
            continue;
        }
        // Every closing quote followed by a blank or the end gives one reading, raw and with
        // the escapes \", \`, \$ and \\ undone.
        for (qsizetype q = 1; q < rest.size(); ++q) {
            if (rest[q] != '"' || (q + 1 < rest.size() && rest[q + 1] != ' ')) continue;
            const QByteArray text = rest.mid(1, q - 1);
            add(text);
            QByteArray unescaped;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == '\\' && i + 1 < text.size() && QByteArrayView("\"`$\\").contains(text[i + 1]))
                    ++i;
                unescaped += text[i];
            }
            add(unescaped);
        }
    }
    return prefixes;
}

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

std::optional<QString> GameInstallDir(const QString& prefix, qint64* near, bool prefetch) {
    // Hundreds of prefixes, each hive some MB: only the parts that can hold the key are read.
    return ReadMachineString(prefix, kGameMachineKey, kInstallPathName, near, prefetch);
}

namespace {
// Runs work(i) for each index, on up to kSearchThreads threads: a hive that is not in the page
// cache costs a few small reads from the disk, one after the other, and several hives read at a
// time let the disk serve them together. More threads cost more to start than they gain, and
// take the processors from the window being built beside the search.
constexpr size_t kSearchThreads = 8;
void ForEachInParallel(const std::vector<qsizetype>& indexes, const std::function<void(qsizetype)>& work) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t k; (k = next++) < indexes.size();)
            work(indexes[k]);
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < std::min<size_t>(kSearchThreads, indexes.size()); ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
}
} // namespace

QList<GamePrefix> FindGamePrefixes(const SearchRoots& roots) {
    const qint64 stampedNs = QDateTime::currentMSecsSinceEpoch() * 1000000; // before any hive is stamped
    const QList<PrefixCandidate> candidates = CandidatePrefixes(roots);
    const QString cacheFile = PrefixCacheFile(roots.CacheHome);
    const std::optional<PrefixCache> remembered = LoadPrefixCache(cacheFile, candidates.size());
    const PrefixCache before = remembered.value_or(PrefixCache());
    struct Reading {
        std::optional<QString> dir;
        bool cached = false;
    };
    std::vector<Reading> readings(size_t(candidates.size()));
    std::vector<qsizetype> toRead;
    bool racy = false; // a hive read again only because its stamp was too close to the last search
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        Reading& r = readings[size_t(i)];
        const auto cached = before.Hives.constFind(candidates[i].Prefix);
        const bool same = cached != before.Hives.constEnd() && cached->Stamp == candidates[i].Hive;
        if (same && StampTrusted(cached->Stamp, before.StampedNs)) {
            r.dir = cached->GameWinDir;
            r.cached = true;
        } else {
            racy = racy || same;
            toRead.push_back(i);
        }
    }
    if (!toRead.empty()) {
        // The prefixes of one launcher are mostly made by one Wine, so their hives hold the key
        // at about the same place: the hive of the middle size is read first, and where it has
        // the key (in proportion to the size), the others are searched first. When they are
        // not in memory, each hive's pages there, its header and its end are asked of the disk
        // together before it is read, so that the disk serves them at once rather than one
        // after the other as the search comes to them.
        auto size = [&](qsizetype i) { return candidates[i].Hive.Size; };
        std::nth_element(toRead.begin(), toRead.begin() + qsizetype(toRead.size() / 2), toRead.end(),
                         [&](qsizetype a, qsizetype b) { return size(a) < size(b); });
        std::swap(toRead.front(), toRead[toRead.size() / 2]);
        const qsizetype first = toRead.front();
        // Asking for pages that are in memory already costs more than it saves; the first
        // hive's state stands for the others'.
        const bool cold = !MachineHiveInPageCache(candidates[first].Prefix);
        qint64 place = -1;
        readings[size_t(first)].dir = GameInstallDir(candidates[first].Prefix, &place);
        auto near = [&](qsizetype i) {
            if (place < 0 || size(first) <= 0) return qint64(-1);
            return size(i) == size(first) ? place
                                          : qint64(double(place) * double(size(i)) / double(size(first)));
        };
        ForEachInParallel(std::vector<qsizetype>(toRead.begin() + 1, toRead.end()), [&](qsizetype i) {
            qint64 from = near(i);
            readings[size_t(i)].dir = GameInstallDir(candidates[i].Prefix, &from, cold);
        });
    }

    PrefixCache after;
    QList<GamePrefix> found;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const PrefixCandidate& c = candidates[i];
        const Reading& r = readings[size_t(i)];
        const bool logging = lcLaunchers().isInfoEnabled();
        const QString shown = logging ? ReadableFileName(c.Prefix) : QString();
        qCInfo(lcLaunchers).noquote()
            << c.Launcher << shown << (r.cached ? "unchanged since the last start" : "read");
        after.Hives.insert(c.Prefix, {c.Hive, r.dir});
        if (!r.dir) {
            qCInfo(lcLaunchers).noquote() << c.Launcher << shown << "passed over: no game value";
            continue;
        }
        qCInfo(lcLaunchers).noquote() << c.Launcher << shown << "holds the game in" << *r.dir;
        found.append({c.Launcher, c.Prefix, *r.dir,
                      HostPathAsNamed(c.Prefix, WinToHostPathIn(c.Prefix, *r.dir).value_or(QString()))});
    }
    // Written again when anything changed, and when a hive had to be read only because its
    // stamp was too close to the last search: from this one on, its stamp is trusted.
    if (!cacheFile.isEmpty() && (!remembered || after.Hives != before.Hives || racy)) {
        after.StampedNs = stampedNs;
        if (!SavePrefixCache(cacheFile, after))
            qCWarning(lcLaunchers).noquote()
                << "cache" << ReadableFileName(cacheFile) << "could not be written";
    }
    return found;
}
