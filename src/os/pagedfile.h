#pragma once
// A file read by pages, for a search that looks at a few places of a large file (a hive's
// binary search); small files are read whole at once.
#include "os/fileidentity.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

// The largest file this program reads whole: far above any it reads.
constexpr qint64 kMaxWholeFile = 512LL * 1024 * 1024;

// Whether the first and the last byte of a regular file are in the page cache: read without
// waiting for the disk. False when that cannot be told (a file system that cannot say).
bool InPageCache(const QString& hostPath);

class PagedFile {
public:
    // What one read fetches at least. On a cold cache each page read costs the kernel (and a
    // virtual machine's host) work of its own, so pages are read no more than needed, and
    // neighbours that are needed together are read together.
    static constexpr qint64 kPageSize = 4096;
    // Files up to this size are read in one go when opened.
    static constexpr qint64 kWholeBelow = 64 * 1024;

    // Empty (not open) when the file does not exist or is no regular file. Files up to
    // `wholeBelow` bytes are read whole at once.
    explicit PagedFile(const QString& hostPath, qint64 wholeBelow = kWholeBelow);
    ~PagedFile();
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    qint64 Size() const { return m_opened.Size; }
    // The file as it was when opened.
    const FileIdentity& Opened() const { return m_opened; }

    // The byte at `pos` (< Size()); its page is read when it has not been.
    char At(qint64 pos);
    // The first `c` in [from, limit), or -1.
    qint64 Find(char c, qint64 from, qint64 limit);
    // The bytes [from, to), clipped to the size.
    QByteArray Range(qint64 from, qint64 to);
    // The whole file, read once (not more than maxSize bytes: else empty and not intact).
    const QByteArray& Whole(qint64 maxSize = kMaxWholeFile);
    // Asks the kernel to read the byte ranges [from, to) into the page cache in the
    // background. The reads are queued together, so that the disk serves them as one batch;
    // nothing waits for them.
    void Prefetch(const QList<std::pair<qint64, qint64>>& ranges);

    // False once a read came back short (the file was cut while it was read), or when its
    // size, modification or change time moved since it was opened: what was read may be a
    // mix of two versions and must not be trusted. A file replaced by rename stays intact:
    // the old one is what is read (its change time moves as its last name goes, its content
    // cannot). A file changed a moment before it is opened is opened a
    // tick later, so that a change during the reading always moves its change time; one that
    // changes while it is opened is never intact.
    bool Intact() const;
    // Whether every read got all the bytes it asked for (none fell past a new end).
    bool ReadInFull() const { return m_fd >= 0 && !m_short; }

private:
    // The page `index`; `near` says where in it the reading starts, so that a reading that
    // starts near its end gets the next page in the same read.
    const char* Page(qint64 index, qint64 near = 0);
    // Reads the missing pages among [first, last] with one read for each run of them.
    void Fetch(qint64 first, qint64 last);

    int m_fd = -1;
    FileIdentity m_opened; // as it was when opened
    bool m_short = false;
    bool m_whole = false;
    bool m_settled = false; // its last change lay in an earlier tick of the clock when it was opened
    QByteArray m_data;      // the whole file, once read
    QHash<qint64, QByteArray> m_pages;
};
