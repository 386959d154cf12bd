#include "launchers/launchers.h"

#include "launchers/logging.h"
#include "os/filename.h"
#include "registry/regbindings.h"
#include "winapi/wineprefix.h"
#include "wine/winregistry.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {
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

// A find: the game's folder on Linux as the launcher names it, or why there is none.
GamePrefix GamePrefixOf(const QString& launcher, const QString& prefix, const QString& gameWinDir) {
    QString why;
    const auto host = WinToHostPathIn(prefix, gameWinDir, &why);
    return {launcher,
            prefix,
            gameWinDir,
            host ? HostPathAsNamed(prefix, *host) : QString(),
            host ? QString() : why,
            PrefixWriteProtected(prefix)};
}

} // namespace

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
        const GamePrefix game = GamePrefixOf(c.Launcher, c.Prefix, *r.dir);
        // A game folder that no folder on Linux holds is worth a warning; the rest is for --verbose.
        if (game.Why.isEmpty())
            qCInfo(lcLaunchers).noquote()
                << c.Launcher << shown << "holds the game in" << ReadableFileName(*r.dir) << "- on Linux"
                << ReadableFileName(game.GameHostDir);
        else
            qCWarning(lcLaunchers).noquote()
                << c.Launcher << ReadableFileName(c.Prefix) << "holds the game in" << ReadableFileName(*r.dir)
                << "- no folder on Linux:" << game.Why;
        found.append(game);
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

bool PrefixWriteProtected(const QString& prefix) {
    return WriteProtection(prefix, prefix + QStringLiteral("/system.reg")) ||
           WriteProtection(prefix, prefix + QStringLiteral("/user.reg"));
}

std::optional<GamePrefix> PickedPrefix(const QString& launcher, const QString& prefix) {
    const auto dir = GameInstallDir(prefix);
    if (!dir) return std::nullopt;
    return GamePrefixOf(launcher, prefix, *dir);
}
