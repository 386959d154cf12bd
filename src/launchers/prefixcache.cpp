#include "launchers/prefixcache.h"

#include "launchers/logging.h"
#include "os/filename.h"
#include "save/ownfiles.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <sys/stat.h>

namespace {

const QByteArray kHead = "quelvaris-config prefix cache";

// The coarsest tick a file time with these nanoseconds can come from: the largest power of ten
// dividing them, two seconds (FAT's) for whole seconds, at least the kernel's clock tick.
qint64 TickOf(qint64 ns) {
    const qint64 fraction = ((ns % 1000000000) + 1000000000) % 1000000000;
    if (fraction == 0) return qint64(2) * 1000000000;
    qint64 tick = 1;
    while (tick < 100000000 && fraction % (tick * 10) == 0)
        tick *= 10;
    return std::max<qint64>(tick, 20000000);
}

} // namespace

bool StampTrusted(const HiveStamp& stamp, qint64 cacheStampedNs) {
    const qint64 tick = std::max(TickOf(stamp.ModifiedNs), TickOf(stamp.ChangedNs));
    return std::max(stamp.ModifiedNs, stamp.ChangedNs) + tick < cacheStampedNs;
}

QByteArray PrefixCacheText(const PrefixCache& cache) {
    // Sorted, so that the same content always gives the same bytes.
    QStringList folders = cache.Hives.keys();
    folders.sort();
    QByteArray text = kHead + " rules " + QByteArray::number(kPrefixCacheRules) + " stamped " +
                      QByteArray::number(cache.StampedNs) + '\n';
    for (const QString& folder : folders) {
        const CachedHive& c = cache.Hives[folder];
        const HiveStamp& s = c.Stamp;
        text +=
            EncodeFileName(folder).toPercentEncoding("/") + '\t' + QByteArray::number(s.Inode) + '\t' +
            QByteArray::number(s.Size) + '\t' + QByteArray::number(s.ModifiedNs) + '\t' +
            QByteArray::number(s.ChangedNs) + '\t' +
            (c.GameWinDir ? "1\t" + c.GameWinDir->toUtf8().toPercentEncoding(":\\ ") : QByteArray("0\t")) +
            '\n';
    }
    return text;
}

std::optional<PrefixCache> ParsePrefixCache(const QByteArray& text) {
    const qsizetype end = text.indexOf('\n');
    if (end < 0 || !text.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> head = text.left(end).split(' ');
    if (head.size() != 7 || head[0] + ' ' + head[1] + ' ' + head[2] != kHead || head[3] != "rules" ||
        head[5] != "stamped")
        return std::nullopt;
    bool numbers[2];
    const int rules = head[4].toInt(&numbers[0]);
    PrefixCache cache;
    cache.StampedNs = head[6].toLongLong(&numbers[1]);
    if (!numbers[0] || !numbers[1]) return std::nullopt;
    if (rules != kPrefixCacheRules) return PrefixCache{}; // what other rules decided counts for nothing
    const QByteArray body = text.sliced(end + 1);
    if (body.isEmpty()) return cache; // no prefix at all
    for (const QByteArray& line : body.chopped(1).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 7 || f[0].isEmpty() || (f[5] != "0" && f[5] != "1") ||
            (f[5] == "0" && !f[6].isEmpty()))
            return std::nullopt;
        bool ok[4];
        CachedHive c;
        c.Stamp = {0, f[1].toULongLong(&ok[0]), f[2].toLongLong(&ok[1]), f[3].toLongLong(&ok[2]),
                   f[4].toLongLong(&ok[3])};
        if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; })) return std::nullopt;
        if (f[5] == "1") c.GameWinDir = QString::fromUtf8(QByteArray::fromPercentEncoding(f[6]));
        const QString folder = DecodeFileName(QByteArray::fromPercentEncoding(f[0]));
        if (!folder.startsWith(u'/') || cache.Hives.contains(folder)) return std::nullopt;
        cache.Hives.insert(folder, c);
    }
    return cache;
}

QString PrefixCacheFile(const QString& cacheHome) {
    return cacheHome.isEmpty() ? QString() : cacheHome + QStringLiteral("/quelvaris-config/prefixes");
}

std::optional<PrefixCache> LoadPrefixCache(const QString& file, qsizetype candidates) {
    if (file.isEmpty()) return std::nullopt;
    // A line holds a folder name of at most PATH_MAX bytes, percent-encoded, and a game folder.
    const qint64 limit = qint64(64) * 1024 + qint64(candidates) * 16 * 1024;
    QByteArray text;
    QString why;
    switch (ReadOwnFile(file, text, limit, &why)) {
    case OwnFileRead::Missing:
        return std::nullopt;
    case OwnFileRead::Refused:
        qCWarning(lcLaunchers).noquote() << "cache" << ReadableFileName(file) << "ignored:" << why;
        return std::nullopt;
    case OwnFileRead::Ok:
        break;
    }
    auto cache = ParsePrefixCache(text);
    if (!cache) qCWarning(lcLaunchers).noquote() << "cache" << ReadableFileName(file) << "ignored: damaged";
    return cache;
}

bool SavePrefixCache(const QString& file, const PrefixCache& cache) {
    // Nothing waits for the disk: the first start would wait for it, and a cache that a
    // crash cut off is refused when it is read, which costs one reading of the hives.
    return !file.isEmpty() && WriteOwnFile(file, PrefixCacheText(cache), OwnFileKind::Cache);
}
