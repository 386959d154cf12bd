#include "os/pagedfile.h"

#include "os/filename.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {
// Reads [offset, offset + size) into `out`; false when the file ends before.
bool ReadAt(int fd, char* out, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size_t(size), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= n;
        offset += n;
    }
    return true;
}

// The file opened for reading, -1 when it cannot be or is no regular file. Non-blocking open
// and a regular-file check: a FIFO or device must not hang the editor.
int OpenRegularFile(const QString& hostPath, struct stat& st) {
    const int fd = ::open(EncodeFileName(hostPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

bool InPageCache(const QString& hostPath) {
    struct stat st;
    const int fd = OpenRegularFile(hostPath, st);
    if (fd < 0) return false;
    bool cached = st.st_size > 0;
    for (const off_t at : {off_t(0), off_t(st.st_size - 1)}) {
        char byte;
        iovec v{&byte, 1};
        cached = cached && ::preadv2(fd, &v, 1, at, RWF_NOWAIT) == 1;
    }
    ::close(fd);
    return cached;
}

namespace {
qint64 Ns(const timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The kernel stamps a change with the time of its last clock tick (or the whole second, on file
// systems that keep no more), so a change in the same tick as the one before leaves the file's
// times as they were: times taken now prove that nothing changed during a reading only when the
// last change lies in an earlier tick. Waits until it does (a tick, on a file changed a moment
// ago; up to a second and a half on a file system of whole seconds). False when the file is
// being changed meanwhile, or its change time lies further ahead: no reading of it can be trusted.
bool SettleLastChange(int fd, struct stat& st) {
    for (int waited = 0; waited <= 1500; ++waited) {
        const bool wholeSeconds = st.st_ctim.tv_nsec == 0 && st.st_mtim.tv_nsec == 0;
        timespec now;
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (Ns(now) >= Ns(st.st_ctim) + (wholeSeconds ? 1000000000 : 1)) return true;
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
        const qint64 before = Ns(st.st_ctim);
        if (::fstat(fd, &st) != 0 || Ns(st.st_ctim) != before) return false;
    }
    return false;
}
} // namespace

PagedFile::PagedFile(const QString& hostPath, qint64 wholeBelow) {
    struct stat st;
    const int fd = OpenRegularFile(hostPath, st);
    if (fd < 0) return;
    m_settled = SettleLastChange(fd, st);
    m_fd = fd;
    m_opened = IdentityFromStat(st);
    if (Size() <= wholeBelow)
        Whole();
    else // a few scattered pages: no read-ahead around them
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
}

void PagedFile::Prefetch(const QList<std::pair<qint64, qint64>>& ranges) {
    if (m_fd < 0 || m_whole) return;
    for (auto [from, to] : ranges) {
        from = qBound<qint64>(0, from, Size()) / kPageSize * kPageSize;
        to = qBound<qint64>(from, to, Size());
        if (to > from) ::posix_fadvise(m_fd, off_t(from), off_t(to - from), POSIX_FADV_WILLNEED);
    }
}

PagedFile::~PagedFile() {
    if (m_fd >= 0) ::close(m_fd);
}

void PagedFile::Fetch(qint64 first, qint64 last) {
    last = qMin(last, (Size() - 1) / kPageSize);
    for (qint64 index = first; index <= last;) {
        if (m_pages.contains(index)) {
            ++index;
            continue;
        }
        qint64 end = index;
        while (end + 1 <= last && !m_pages.contains(end + 1))
            ++end;
        const qint64 from = index * kPageSize, to = qMin(Size(), (end + 1) * kPageSize);
        QByteArray run(qsizetype(to - from), '\0');
        // Pages the file no longer has read as zeros, and the reading is not trusted.
        if (!ReadAt(m_fd, run.data(), run.size(), from)) m_short = true;
        for (qint64 i = index; i <= end; ++i)
            m_pages.insert(i, run.mid(qsizetype((i - index) * kPageSize), qsizetype(kPageSize)));
        index = end + 1;
    }
}

const char* PagedFile::Page(qint64 index, qint64 near) {
    auto it = m_pages.constFind(index);
    if (it == m_pages.constEnd()) {
        // A line read from the last kilobyte on most likely goes on into the next page.
        Fetch(index, near >= kPageSize - 1024 ? index + 1 : index);
        it = m_pages.constFind(index);
    }
    return it->constData();
}

char PagedFile::At(qint64 pos) {
    if (m_whole) return m_data.at(qsizetype(pos));
    return Page(pos / kPageSize, pos % kPageSize)[pos % kPageSize];
}

qint64 PagedFile::Find(char c, qint64 from, qint64 limit) {
    limit = qMin(limit, Size());
    while (from < limit) {
        const char* base =
            m_whole ? m_data.constData() + from : Page(from / kPageSize, from % kPageSize) + from % kPageSize;
        const qint64 span = m_whole ? limit - from : qMin(limit - from, kPageSize - from % kPageSize);
        if (const void* hit = std::memchr(base, c, size_t(span)))
            return from + (static_cast<const char*>(hit) - base);
        from += span;
    }
    return -1;
}

QByteArray PagedFile::Range(qint64 from, qint64 to) {
    from = qBound<qint64>(0, from, Size());
    to = qBound(from, to, Size());
    if (m_whole) return m_data.mid(qsizetype(from), qsizetype(to - from));
    QByteArray out;
    if (from >= to) return out;
    Fetch(from / kPageSize, (to - 1) / kPageSize);
    out.reserve(qsizetype(to - from));
    while (from < to) {
        const qint64 span = qMin(to - from, kPageSize - from % kPageSize);
        out.append(Page(from / kPageSize) + from % kPageSize, qsizetype(span));
        from += span;
    }
    return out;
}

const QByteArray& PagedFile::Whole(qint64 maxSize) {
    if (m_whole || m_fd < 0) return m_data;
    if (Size() > maxSize) {
        m_short = true;
        return m_data;
    }
    m_data = QByteArray(qsizetype(Size()), Qt::Uninitialized);
    if (!ReadAt(m_fd, m_data.data(), Size(), 0)) {
        m_short = true;
        m_data.fill('\0');
    }
    m_whole = true;
    m_pages.clear();
    return m_data;
}

bool PagedFile::Intact() const {
    if (m_fd < 0 || m_short || !m_settled) return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0) return false;
    const FileIdentity now = IdentityFromStat(st);
    // The change time too: a restore that sets the modification time back (cp -p, rsync -t)
    // cannot set it.
    return now.Size == m_opened.Size && now.ModifiedNs == m_opened.ModifiedNs &&
           (now.ChangedNs == m_opened.ChangedNs || st.st_nlink == 0);
}
