#include "launchers/launchers.h"

#include "platform/logging.h"
#include "platform/wineprefix.h"
#include "platform/winregistry.h"
#include "registry/regbindings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <sys/stat.h>
#include <yaml-cpp/yaml.h>

namespace {

const qint64 kMaxLauncherFile = 4 * 1024 * 1024; // far above any real one

QByteArray ReadSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLauncherFile) return QByteArray();
    return f.read(kMaxLauncherFile);
}

QString ExpandHome(QString path, const QString& home) {
    if (path == QStringLiteral("~")) return home;
    if (path.startsWith(QStringLiteral("~/"))) return home + path.mid(1);
    return path;
}

QFileInfoList SubFolders(const QString& dir) {
    return QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QFileInfoList FilesIn(const QString& dir, const QString& pattern) {
    return QDir(dir).entryInfoList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

class Collector {
public:
    void Add(const QString& launcher, const QString& folder) {
        if (folder.isEmpty()) return;
        struct stat hive, dir;
        if (::stat(QFile::encodeName(folder + QStringLiteral("/system.reg")).constData(), &hive) != 0 ||
            !S_ISREG(hive.st_mode) || ::stat(QFile::encodeName(folder).constData(), &dir) != 0) {
            qCInfo(lcLaunchers).noquote() << launcher << folder << "passed over: no system.reg";
            return;
        }
        // The same folder reached through links counts once.
        const auto id = std::make_pair(quint64(dir.st_dev), quint64(dir.st_ino));
        if (m_seen.contains(id)) {
            qCInfo(lcLaunchers).noquote() << launcher << folder << "passed over: already seen";
            return;
        }
        m_seen.insert(id);
        m_found.append({launcher, QDir::cleanPath(folder)});
    }
    QList<PrefixCandidate> Result() const { return m_found; }

private:
    QSet<std::pair<quint64, quint64>> m_seen;
    QList<PrefixCandidate> m_found;
};

void AddSteam(Collector& c, const SearchRoots& r) {
    const QStringList steamRoots{
        r.DataHome + QStringLiteral("/Steam"), r.Home + QStringLiteral("/.steam/steam"),
        r.Home + QStringLiteral("/.steam/root"),
        r.Home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
        r.Home + QStringLiteral("/.var/app/com.valvesoftware.Steam/data/Steam")};
    QStringList libraries;
    QSet<QString> seen;
    auto addLibrary = [&](const QString& dir) {
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical)) return;
        seen.insert(canonical);
        libraries << dir;
    };
    for (const QString& root : steamRoots) {
        if (!QFileInfo(root).isDir()) continue;
        addLibrary(root);
        for (const char* vdf : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"})
            for (const QString& path : SteamLibraryPaths(ReadSmallFile(root + QLatin1String(vdf))))
                addLibrary(path);
    }
    for (const QString& library : libraries)
        for (const QFileInfo& app : SubFolders(library + QStringLiteral("/steamapps/compatdata")))
            c.Add(QStringLiteral("Steam"), app.filePath() + QStringLiteral("/pfx"));
}

void AddLutris(Collector& c, const SearchRoots& r) {
    const QStringList dirs{r.DataHome + QStringLiteral("/lutris/games"),
                           r.ConfigHome + QStringLiteral("/lutris/games"),
                           r.Home + QStringLiteral("/.var/app/net.lutris.Lutris/data/lutris/games"),
                           r.Home + QStringLiteral("/.var/app/net.lutris.Lutris/config/lutris/games")};
    for (const QString& dir : dirs)
        for (const QFileInfo& yml : FilesIn(dir, QStringLiteral("*.yml")))
            c.Add(QStringLiteral("Lutris"), LutrisPrefix(ReadSmallFile(yml.filePath()), r.Home));
}

void AddHeroic(Collector& c, const SearchRoots& r) {
    const QStringList dirs{
        r.ConfigHome + QStringLiteral("/heroic/GamesConfig"),
        r.Home + QStringLiteral("/.var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig")};
    for (const QString& dir : dirs)
        for (const QFileInfo& json : FilesIn(dir, QStringLiteral("*.json")))
            for (const QString& prefix : HeroicPrefixes(ReadSmallFile(json.filePath()), r.Home))
                c.Add(QStringLiteral("Heroic"), prefix);
}

void AddBottles(Collector& c, const SearchRoots& r) {
    const QStringList dirs{r.DataHome + QStringLiteral("/bottles/bottles"),
                           r.Home + QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles")};
    for (const QString& dir : dirs)
        for (const QFileInfo& bottle : SubFolders(dir))
            c.Add(QStringLiteral("Bottles"), bottle.filePath());
}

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
    return r;
}

QStringList SteamLibraryPaths(const QByteArray& vdf) {
    // Text KeyValues: quoted strings (with \ escapes), braces, // comments.
    QStringList tokens;
    for (qsizetype i = 0; i < vdf.size();) {
        const char c = vdf[i];
        if (c == '/' && i + 1 < vdf.size() && vdf[i + 1] == '/') {
            while (i < vdf.size() && vdf[i] != '\n')
                ++i;
        } else if (c == '"') {
            QByteArray text;
            for (++i; i < vdf.size() && vdf[i] != '"'; ++i) {
                if (vdf[i] == '\\' && i + 1 < vdf.size()) ++i;
                text += vdf[i];
            }
            ++i;
            tokens << QString::fromUtf8(text);
        } else if (c == '{' || c == '}') {
            tokens << QString(QLatin1Char(c)) + QStringLiteral("\x01"); // no string looks like this
            ++i;
        } else {
            ++i;
        }
    }
    QStringList paths;
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].compare(QStringLiteral("path"), Qt::CaseInsensitive) == 0 &&
            !tokens[i + 1].endsWith(u'\x01') && tokens[i + 1].startsWith(u'/'))
            paths << tokens[i + 1];
    return paths;
}

QString LutrisPrefix(const QByteArray& yaml, const QString& home) {
    try {
        const YAML::Node doc = YAML::Load(yaml.toStdString());
        if (!doc.IsMap()) return QString();
        const YAML::Node game = doc["game"];
        if (!game || !game.IsMap()) return QString();
        const YAML::Node prefix = game["prefix"];
        if (!prefix || !prefix.IsScalar()) return QString();
        return ExpandHome(QString::fromStdString(prefix.as<std::string>()), home);
    } catch (const std::exception&) {
        return QString(); // a broken file is passed over
    }
}

QStringList HeroicPrefixes(const QByteArray& json, const QString& home) {
    QStringList prefixes;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) return prefixes;
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject game = it.value().toObject();
        const QString prefix = ExpandHome(game.value(QStringLiteral("winePrefix")).toString(), home);
        if (prefix.isEmpty()) continue;
        // A Proton prefix keeps its Wine prefix below pfx/; take whichever holds the hives.
        prefixes << prefix + QStringLiteral("/pfx") << prefix;
    }
    return prefixes;
}

QList<PrefixCandidate> CandidatePrefixes(const SearchRoots& r) {
    Collector c;
    AddSteam(c, r);
    AddLutris(c, r);
    AddHeroic(c, r);
    AddBottles(c, r);
    c.Add(QStringLiteral("Wine"), r.Home + QStringLiteral("/.wine"));
    for (const QFileInfo& dir : SubFolders(r.Home + QStringLiteral("/Games")))
        c.Add(QStringLiteral("Wine"), dir.filePath());
    return c.Result();
}

std::optional<QString> GameInstallDir(const QString& prefix) {
    // Hundreds of prefixes, each hive some MB: only the parts that can hold the key are read.
    return ReadMachineString(prefix, kGameMachineKey, kInstallPathName);
}

QList<GamePrefix> FindGamePrefixes(const SearchRoots& roots) {
    QList<GamePrefix> found;
    for (const PrefixCandidate& c : CandidatePrefixes(roots)) {
        const auto dir = GameInstallDir(c.Prefix);
        if (!dir) {
            qCInfo(lcLaunchers).noquote() << c.Launcher << c.Prefix << "passed over: no game value";
            continue;
        }
        qCInfo(lcLaunchers).noquote() << c.Launcher << c.Prefix << "holds the game in" << *dir;
        QString host = WinToHostPathIn(c.Prefix, *dir).value_or(QString());
        if (const QString real = QFileInfo(host).canonicalFilePath(); !real.isEmpty()) host = real;
        found.append({c.Launcher, c.Prefix, *dir, host});
    }
    return found;
}
