/*
 * Keeps the prepared files of one save in a list with at most one entry per target path, next to
 * the registry values recorded for hives. Add prepares first and drops the older entry only once
 * that worked, so a failed call leaves the earlier content in place.
 */
#include "save/replacementset.h"

#include "os/fdio.h"
#include "os/filename.h"
#include "save/logging.h"

#include <cerrno>
#include <cstring>

ReplacementSet::~ReplacementSet() {
    DiscardAll();
}

void ReplacementSet::DiscardFile(const std::string& path) {
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i].Path != path) continue;
        Discard(m_files[i]);
        m_files.removeAt(i);
        return;
    }
}

void ReplacementSet::DiscardAll() {
    for (Prepared& p : m_files)
        Discard(p);
    m_files.clear();
}

bool ReplacementSet::Add(const QString& hostPath, std::initializer_list<QByteArrayView> pieces) {
    auto prepared = PrepareFile(hostPath, pieces, m_mark, true, m_state);
    if (!prepared) {
        const int err = errno;
        qCWarning(lcSave).noquote() << "could not prepare" << ReadableFileName(hostPath) << "-"
                                    << std::strerror(err);
        errno = err;
        return false;
    }
    // A file prepared again (a later write of the same save) keeps only its newest content.
    DiscardFile(prepared->Path);
    m_files.append(*prepared);
    // Without a descriptor the temporary already has a name on disk. The entry is in the list by
    // now, so a record written from the callback can name it.
    if (prepared->Fd < 0 && m_named) m_named();
    qCInfo(lcSave).noquote() << "prepared" << ReadableFileName(hostPath);
    return true;
}

void ReplacementSet::RecordValue(const QString& hive, bool machine, const QString& hivePath,
                                 const std::optional<QString>& name, const QString& value) {
    m_values.append({TargetOf(hive), machine, hivePath, name, value});
}

// An unnamed temporary is reached through this process's own descriptor, so the path returned
// works only while the entry lives.
std::optional<QString> ReplacementSet::PreparedContent(const QString& hostPath) const {
    const std::string path = TargetOf(hostPath);
    for (const Prepared& p : m_files)
        if (p.Path == path)
            return p.Fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(p.Fd)
                             : DecodeFileName(QByteArray::fromStdString(p.Temp));
    return std::nullopt;
}

void ReplacementSet::Drop(const QString& hostPath) {
    const std::string path = TargetOf(hostPath);
    DiscardFile(path);
    // The hive's values go too, or the record would still list values for a file the save no
    // longer replaces.
    m_values.removeIf([&path](const RecordedValue& v) { return v.Hive == path; });
}
