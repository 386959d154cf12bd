#include "save/recordfile.h"

#include "os/filelock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

RecordFile::~RecordFile() = default;

bool RecordFile::Write(const SaveRecord& record, bool durable) {
    const QByteArray text = SaveRecordText(record);
    const QByteArray fresh = m_name + ".new";
    ::unlinkat(m_folder.Fd(), fresh.constData(), 0);
    UniqueFd fd(::openat(m_folder.Fd(), fresh.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return false;
    bool ok = LockFile(fd.Get()) && WriteAll(fd.Get(), text.constData(), size_t(text.size()));
    ok = ok && (!durable || ::fsync(fd.Get()) == 0);
    ok = ok && ::renameat(m_folder.Fd(), fresh.constData(), m_folder.Fd(), m_name.constData()) == 0;
    if (!ok) {
        const int err = errno;
        ::unlinkat(m_folder.Fd(), fresh.constData(), 0);
        errno = err;
        return false;
    }
    if (durable) m_folder.Sync();
    m_fd = std::move(fd);
    return true;
}

void RecordFile::Remove() {
    if (m_fd.Valid()) ::unlinkat(m_folder.Fd(), m_name.constData(), 0);
    m_fd.Reset();
}

void RecordFile::Leave() {
    m_fd.Reset();
}
