#include "launchers/prefixcache.h"

#include "launchers/logging.h"
#include "platform/atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kFirstLine = "quelvaris-config prefix cache 1";
const qint64 kMaxCacheFile = 1024 * 1024;

qint64 Nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

HiveStamp StampOf(const struct stat& st) {
    return HiveStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), Nanoseconds(st.st_mtim),
                     Nanoseconds(st.st_ctim)};
}

bool StampTooFresh(const HiveStamp& stamp) {
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    // File times come from a clock that lags the real one by at most a tick (10 ms or less).
    return nowNs - std::max(stamp.ModifiedNs, stamp.ChangedNs) < qint64(100) * 1000000;
}

QByteArray PrefixCacheText(const PrefixCache& cache) {
    // Sorted, so that the same content always gives the same bytes.
    QStringList folders = cache.keys();
    folders.sort();
    QByteArray text = kFirstLine + '\n';
    for (const QString& folder : folders) {
        const CachedHive& c = cache[folder];
        const HiveStamp& s = c.Stamp;
        text +=
            folder.toUtf8().toPercentEncoding("/") + '\t' + QByteArray::number(s.Device) + '\t' +
            QByteArray::number(s.Inode) + '\t' + QByteArray::number(s.Size) + '\t' +
            QByteArray::number(s.ModifiedNs) + '\t' + QByteArray::number(s.ChangedNs) + '\t' +
            (c.GameWinDir ? "1\t" + c.GameWinDir->toUtf8().toPercentEncoding(":\\ ") : QByteArray("0\t")) +
            '\n';
    }
    return text;
}

std::optional<PrefixCache> ParsePrefixCache(const QByteArray& text) {
    if (!text.startsWith(kFirstLine + '\n') || !text.endsWith('\n')) return std::nullopt;
    PrefixCache cache;
    const QByteArray body = text.sliced(kFirstLine.size() + 1);
    if (body.isEmpty()) return cache; // no prefix at all
    for (const QByteArray& line : body.chopped(1).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 8 || f[0].isEmpty() || (f[6] != "0" && f[6] != "1") ||
            (f[6] == "0" && !f[7].isEmpty()))
            return std::nullopt;
        bool ok[5];
        CachedHive c;
        c.Stamp = {f[1].toULongLong(&ok[0]), f[2].toULongLong(&ok[1]), f[3].toLongLong(&ok[2]),
                   f[4].toLongLong(&ok[3]), f[5].toLongLong(&ok[4])};
        if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; })) return std::nullopt;
        if (f[6] == "1") c.GameWinDir = QString::fromUtf8(QByteArray::fromPercentEncoding(f[7]));
        const QString folder = QString::fromUtf8(QByteArray::fromPercentEncoding(f[0]));
        if (!folder.startsWith(u'/') || cache.contains(folder)) return std::nullopt;
        cache.insert(folder, c);
    }
    return cache;
}

QString PrefixCacheFile(const QString& cacheHome) {
    return cacheHome.isEmpty() ? QString() : cacheHome + QStringLiteral("/quelvaris-config/prefixes");
}

std::optional<PrefixCache> LoadPrefixCache(const QString& file) {
    struct stat st;
    QByteArray text;
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &st) != 0) return std::nullopt;
    if (st.st_uid != ::getuid() || !ReadWholeFile(file, text, kMaxCacheFile)) {
        qCWarning(lcLaunchers).noquote() << "cache" << file << "ignored: not a small file of this user";
        return std::nullopt;
    }
    auto cache = ParsePrefixCache(text);
    if (!cache) qCWarning(lcLaunchers).noquote() << "cache" << file << "ignored: damaged";
    return cache;
}

bool SavePrefixCache(const QString& file, const PrefixCache& cache) {
    if (file.isEmpty()) return false;
    const QString dir = QFileInfo(file).path();
    if (!QDir().mkpath(dir)) return false;
    return WriteFileAtomically(file, PrefixCacheText(cache));
}
