#pragma once
// The text format of Wine's registry hive files (system.reg, user.reg).
#include "wine/regtext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A hive's text with the operations the registry layer needs.
class HiveText {
public:
    explicit HiveText(QByteArray data) : m_data(std::move(data)) {}
    const QByteArray& Data() const { return m_data; }

    // True when the file starts with Wine's header line.
    bool HasHeader() const;
    // "win32", "win64" or empty.
    QString Arch() const;
    // Every line is one Wine writes (header, comment, key, value, continuation, blank).
    bool IsWellFormed() const;

    struct Block {
        qsizetype header = -1; // offset of the '[' line
        qsizetype end = -1;    // offset of the next '[' line or the end of the data
    };
    // The key's own block, if it has one.
    std::optional<Block> FindBlock(const QString& keyPath) const;
    // The same without reading the whole hive, for ruling hives out quickly: a binary search
    // in Wine's order of keys, then the last tailBytes, where keys added by others are.
    std::optional<Block> FindBlockQuickly(const QString& keyPath, qsizetype tailBytes) const;
    // True when the key has a block or is the parent of a key that has one.
    bool KeyExists(const QString& keyPath) const;
    // The values of a block, continuation lines joined.
    QList<HiveValue> Values(const Block& block) const;

    // Sets a REG_SZ value (or, without a name, only makes sure the key has a block),
    // stamping the key with the given time. Keeps every byte of the other keys.
    void SetValue(const QString& keyPath, const std::optional<std::pair<QString, QString>>& value,
                  qint64 unixSeconds, qint64 ticks100ns);
    // The same change as a replacement of the bytes [from, to) by `text`, so that a large
    // hive can be written out without building the whole new text first.
    struct Edit {
        qsizetype from;
        qsizetype to;
        QByteArray text;
    };
    Edit PlanValue(const QString& keyPath, const std::optional<std::pair<QString, QString>>& value,
                   qint64 unixSeconds, qint64 ticks100ns) const;

private:
    enum class Match { None, Exact, Parent };
    Match MatchHeader(qsizetype lineStart, qsizetype lineEnd, const QString& keyPath,
                      const QByteArray& escaped) const;
    std::optional<Block> Scan(const QString& keyPath, bool wantParent, bool& parentSeen,
                              qsizetype from = 0) const;
    Block BlockAt(qsizetype header) const;

    QByteArray m_data;
};

class PagedFile;

// The values of a key, found without reading the whole hive file: a binary search in Wine's
// order of keys, then the last tailBytes (where keys added by others are); only the pages
// that needs are read. Nothing when the key is in neither place. With `near` (an offset, not
// negative), the search starts there and steps out, which in a hive much like the one that
// offset comes from reads a page or two instead of a dozen; `near` then says where the key is
// or would be, for the next hive alike.
std::optional<QList<HiveValue>> FindValuesQuickly(PagedFile& file, const QString& keyPath, qint64 tailBytes,
                                                  qint64* near = nullptr);
// The first step out from `near`, to each side.
constexpr qint64 kFirstHiveStep = 2048;
// The same as HiveText's HasHeader and Arch, from the first page only.
bool HasHiveHeader(PagedFile& file);
QString HiveArch(PagedFile& file);

// The header of a new hive file.
QByteArray NewHiveHeader(bool machine, const QString& arch);
