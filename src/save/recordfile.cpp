/*
 * Keeps one save's record through its versions, with m_fd holding the current one.
 */
#include "save/recordfile.h"

#include <fcntl.h>
#include <unistd.h>

RecordFile::~RecordFile() = default;

bool RecordFile::Write(const SaveRecord& record, bool durable) {
    const QByteArray fresh = m_name + ".new";
    ::unlinkat(m_folder.Fd(), fresh.constData(), 0);
    UniqueFd fd = ReplaceInFolder(m_folder.Fd(), fresh, m_name, SaveRecordText(record), 0600, durable, true);
    if (!fd.Valid()) return false;
    // The earlier version's descriptor is given up only here, once the new one has the name.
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
