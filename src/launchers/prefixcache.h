#pragma once
// What each candidate prefix's system.reg held at the last start, so that a hive that has not
// changed since is not read again: the first start after a boot would otherwise read some
// pages of every hive of every launcher from the disk.
#include "os/fileidentity.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// A hive file as stat sees it (see StampTrusted for when that tells it unchanged); kept without
// the file system's id.
using HiveStamp = FileIdentity;

struct CachedHive {
    HiveStamp Stamp;
    std::optional<QString> GameWinDir; // the game's installation folder, if the hive held it
    bool operator==(const CachedHive&) const = default;
};

struct PrefixCache {
    QHash<QString, CachedHive> Hives; // prefix folder -> what its hive held
    qint64 StampedNs = 0;             // when the search that wrote it began to stamp the hives
    bool operator==(const PrefixCache&) const = default;
};

// The version of the rules that decide what a hive holds; a cache of other rules is empty.
constexpr int kPrefixCacheRules = 3;

// Whether a cached stamp still tells that its hive is unchanged: only when the hive's last
// change lay clearly before the search that took the stamp began, by more than one tick of the
// file system's clock (guessed from the times themselves: whole seconds mean a coarse clock, up
// to FAT's two seconds). A later change within the stamped tick would leave the stamp as it is
// though the hive read then may not have held it.
bool StampTrusted(const HiveStamp& stamp, qint64 cacheStampedNs);

// The cache file's text, and its reading; nothing when the text is not such a file.
QByteArray PrefixCacheText(const PrefixCache& cache);
std::optional<PrefixCache> ParsePrefixCache(const QByteArray& text);

// The cache file of a cache folder ($XDG_CACHE_HOME).
QString PrefixCacheFile(const QString& cacheHome);
// Reads it when it is a regular file (not a link) of this user no larger than a cache of
// `candidates` prefixes can be; nothing when it is missing, refused or damaged.
std::optional<PrefixCache> LoadPrefixCache(const QString& file, qsizetype candidates);
// Replaces the file atomically (a link in its place is replaced, not followed).
bool SavePrefixCache(const QString& file, const PrefixCache& cache);
