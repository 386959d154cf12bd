#pragma once
// What each candidate prefix's system.reg held at the last start, so that a hive that has not
// changed since is not read again: the first start after a boot would otherwise read some
// pages of every hive of every launcher from the disk.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// A hive file as stat sees it; any write to it changes one of these.
struct HiveStamp {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    bool operator==(const HiveStamp&) const = default;
};

struct CachedHive {
    HiveStamp Stamp;
    std::optional<QString> GameWinDir; // the game's installation folder, if the hive held it
    bool operator==(const CachedHive&) const = default;
};

// Prefix folder -> what its hive held.
using PrefixCache = QHash<QString, CachedHive>;

struct stat;
// The stamp of a file as stat gave it.
HiveStamp StampOf(const struct stat& st);
// Whether a file read until now changed so shortly before that a further change within the
// same tick of the file system's clock could leave its stamp as it is: such a reading is not
// remembered.
bool StampTooFresh(const HiveStamp& stamp);

// The cache file's text, and its reading; nothing when the text is not such a file.
QByteArray PrefixCacheText(const PrefixCache& cache);
std::optional<PrefixCache> ParsePrefixCache(const QByteArray& text);

// The cache file of a cache folder ($XDG_CACHE_HOME), read only when it is a small regular
// file of this user; nothing when it is missing, foreign or damaged.
QString PrefixCacheFile(const QString& cacheHome);
std::optional<PrefixCache> LoadPrefixCache(const QString& file);
// Replaces the file atomically; false when it cannot be written.
bool SavePrefixCache(const QString& file, const PrefixCache& cache);
