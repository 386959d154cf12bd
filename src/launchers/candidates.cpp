/*
 * Turns environment settings and folder listings into a list of distinct Wine prefixes. The search
 * roots give the base folders, and the listing helpers return paths in a fixed order. A Collector
 * then checks each folder offered to it and keeps launcher, cleaned path and hive stamp together.
 * Folders that are not there or do not qualify are logged and passed over, so a search goes on
 * without them.
 */
#include "launchers/candidates.h"

#include "launchers/logging.h"
#include "os/filename.h"
#include "os/filereading.h"
#include "winapi/wineprefix.h"

#include <QDir>
#include <algorithm>
#include <sys/stat.h>
#include <vector>

SearchRoots SearchRoots::FromEnvironment() {
    SearchRoots r;
    r.Home = QDir::homePath();
    r.ConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value counts as unset, as the XDG rules ask; otherwise the result would depend on
    // the working directory.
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

QByteArray ReadSmallFile(const QString& path) {
    const qint64 kMaxLauncherFile = 1024 * 1024; // far above any real one
    QByteArray data;
    // A failed read gives the same empty result as an empty file. The warning is kept for a path
    // that exists, since a launcher that is not installed is no news.
    if (!ReadWholeFile(path, data, kMaxLauncherFile)) {
        if (Exists(path))
            qCWarning(lcLaunchers).noquote()
                << "passed over" << ReadableFileName(path) << "- not a small regular file";
        return QByteArray();
    }
    return data;
}

namespace {
// The entries of a folder that pass `keep`, as paths in the order of their names' bytes.
template <typename Keep> QStringList EntriesIn(const QString& dir, Keep keep) {
    std::vector<std::pair<QByteArray, QString>> names;
    for (const QString& name : FolderEntries(dir))
        names.emplace_back(EncodeFileName(name), name);
    // Pairs compare by the encoded bytes first, so the order depends neither on the locale nor on
    // how the folder lists its entries.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const auto& [bytes, name] : names)
        if (keep(name, dir + u'/' + name)) paths << dir + u'/' + name;
    return paths;
}
} // namespace

bool LookIn(const char* launcher, const QString& dir) {
    const bool there = IsDirectory(dir);
    if (there)
        qCInfo(lcLaunchers).noquote() << launcher << "looks in" << ReadableFileName(dir);
    else
        qCInfo(lcLaunchers).noquote() << launcher << "looks in" << ReadableFileName(dir) << "- not there";
    return there;
}

QStringList SubFolders(const QString& dir) {
    return EntriesIn(dir, [](const QString&, const QString& path) { return IsDirectory(path); });
}

QString ChildAnyCase(const QString& dir, const QString& name) {
    // The exact spelling wins where several names differ only in case.
    if (IsDirectory(dir + u'/' + name)) return dir + u'/' + name;
    const auto found = FindEntryNoCase(dir, name);
    return found && IsDirectory(dir + u'/' + *found) ? dir + u'/' + *found : QString();
}

QStringList FilesIn(const QString& dir, const QString& suffix) {
    return EntriesIn(dir, [&suffix](const QString& name, const QString& path) {
        return name.endsWith(suffix) && IsRegularFile(path);
    });
}

QString PrefixAboveProgram(const QString& program) {
    auto isPrefix = [](const QString& dir) {
        return IsDirectory(dir + QStringLiteral("/drive_c")) && Exists(dir + QStringLiteral("/user.reg"));
    };
    // Cleaned first, because the loop goes up by cutting text: a ".." left in the path would be
    // taken for a folder.
    QString dir = QDir::cleanPath(program);
    for (int depth = 0; dir.size() > 1 && depth < 64; ++depth) {
        // For "/games/x/run.exe" this gives "/games/x", "/games", then "/": the slash at index 0
        // would leave nothing, so one character is kept, and size 1 ends the loop.
        dir = dir.left(qMax<qsizetype>(1, dir.lastIndexOf(u'/')));
        if (isPrefix(dir)) return dir;
        for (const char* sub : {"/prefix", "/pfx"})
            if (isPrefix(dir + QLatin1String(sub))) return dir + QLatin1String(sub);
    }
    return QString();
}

void Collector::Add(const QString& launcher, const QString& folder) {
    if (folder.isEmpty()) return;
    struct stat hive, dir;
    const bool found = ::stat(EncodeFileName(folder + QStringLiteral("/system.reg")).constData(), &hive) == 0;
    if (!found || !S_ISREG(hive.st_mode) || ::stat(EncodeFileName(folder).constData(), &dir) != 0) {
        qCInfo(lcLaunchers).noquote()
            << launcher << ReadableFileName(folder)
            << "passed over:" << (found ? "system.reg is not a regular file" : "no system.reg");
        return;
    }
    // The same folder reached through links counts once.
    const auto id = std::make_pair(quint64(dir.st_dev), quint64(dir.st_ino));
    // The first launcher to add a folder gives it its name, so the order of the Add calls matters.
    if (m_seen.contains(id)) {
        qCInfo(lcLaunchers).noquote() << launcher << ReadableFileName(folder) << "passed over: already seen";
        return;
    }
    m_seen.insert(id);
    // Stamped before the hive is read: a change during the reading shows at the next start.
    m_found.append({launcher, QDir::cleanPath(folder), IdentityFromStat(hive)});
}
