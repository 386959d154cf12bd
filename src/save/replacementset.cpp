#include "save/replacementset.h"

#include "os/fdio.h"
#include "os/filelock.h"
#include "os/filename.h"
#include "save/logging.h"
#include "save/ownfiles.h"
#include "save/preparedfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The record file of one save, locked by it from its first version on: a new version is
// written beside it, locked, and renamed over it, so that the name always holds a locked file.
class RecordFile {
public:
    static std::unique_ptr<RecordFile> Create(const QByteArray& mark) {
        if (!MakeOwnFolder(SaveStateFolder())) return nullptr;
        return std::unique_ptr<RecordFile>(new RecordFile(SaveRecordPath(mark)));
    }
    ~RecordFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Write(const SaveRecord& record) {
        const QByteArray text = SaveRecordText(record);
        const QByteArray fresh = m_path + ".new";
        ::unlink(fresh.constData());
        const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        bool ok = LockFile(fd) && WriteAll(fd, text.constData(), size_t(text.size()));
        ok = ok && ::fsync(fd) == 0 && ::rename(fresh.constData(), m_path.constData()) == 0;
        if (!ok) {
            ::unlink(fresh.constData());
            ::close(fd);
            return false;
        }
        SyncDirectory(EncodeFileName(SaveStateFolder()).toStdString());
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
        return true;
    }
    void Remove() {
        ::unlink(m_path.constData());
        SyncDirectory(EncodeFileName(SaveStateFolder()).toStdString());
    }

private:
    explicit RecordFile(QByteArray path) : m_path(std::move(path)) {}
    QByteArray m_path;
    int m_fd = -1;
};

} // namespace

struct ReplacementSet::Files {
    SaveScope Scope;
    QByteArray Mark = NewMark();
    QList<Prepared> List;
    QList<RecordedValue> Values;
    std::unique_ptr<RecordFile> Record; // from the first file on, so that named temporaries have one
    bool RecordTried = false;

    SaveRecord Text(bool decided) const {
        SaveRecord r;
        r.Mark = Mark;
        r.Prefix = RealPath(EncodeFileName(Scope.Prefix).toStdString());
        if (!r.Prefix.empty()) r.Roots << r.Prefix;
        for (const QString& root : Scope.Roots) {
            const std::string real = RealPath(EncodeFileName(root).toStdString());
            if (!real.empty() && !r.Roots.contains(real)) r.Roots << real;
        }
        r.Files = QList<RecordedFile>(List.begin(), List.end());
        r.Values = Values;
        r.Decided = decided;
        return r;
    }
    // Drops what the set holds for a file, if anything.
    void Remove(const std::string& path) {
        for (qsizetype i = 0; i < List.size(); ++i) {
            if (List[i].Path != path) continue;
            Discard(List[i]);
            List.removeAt(i);
            return;
        }
    }
};

ReplacementSet::ReplacementSet(SaveScope scope) : m_files(std::make_unique<Files>()) {
    m_files->Scope = std::move(scope);
}

ReplacementSet::~ReplacementSet() {
    for (Prepared& p : m_files->List)
        Discard(p);
    if (m_files->Record) m_files->Record->Remove();
}

bool ReplacementSet::Add(const QString& hostPath, std::initializer_list<QByteArrayView> pieces) {
    if (!m_files->RecordTried) {
        m_files->RecordTried = true;
        m_files->Record = RecordFile::Create(m_files->Mark);
        if (m_files->Record && !m_files->Record->Write(m_files->Text(false))) m_files->Record.reset();
    }
    auto prepared = PrepareFile(hostPath, pieces, m_files->Mark, true);
    if (!prepared) {
        const int err = errno;
        qCWarning(lcSave).noquote() << "could not prepare" << ReadableFileName(hostPath) << "-"
                                    << std::strerror(err);
        errno = err;
        return false;
    }
    // A file prepared again (a later write of the same save) keeps only its newest content.
    m_files->Remove(prepared->Path);
    m_files->List.append(*prepared);
    // A temporary named already (where the file system has no unnamed ones) is in the record
    // from now on, so that the next start can clear it away after a kill.
    if (prepared->Fd < 0 && m_files->Record) m_files->Record->Write(m_files->Text(false));
    qCInfo(lcSave).noquote() << "prepared" << ReadableFileName(hostPath);
    return true;
}

void ReplacementSet::RecordValue(const QString& hive, bool machine, const QString& hivePath,
                                 const std::optional<QString>& name, const QString& value) {
    m_files->Values.append({TargetOf(hive), machine, hivePath, name, value});
}

std::optional<QString> ReplacementSet::PreparedContent(const QString& hostPath) const {
    const std::string path = TargetOf(hostPath);
    for (const Prepared& p : m_files->List)
        if (p.Path == path)
            return p.Fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(p.Fd)
                             : DecodeFileName(QByteArray::fromStdString(p.Temp));
    return std::nullopt;
}

void ReplacementSet::Drop(const QString& hostPath) {
    const std::string path = TargetOf(hostPath);
    m_files->Remove(path);
    m_files->Values.removeIf([&path](const RecordedValue& v) { return v.Hive == path; });
}

bool ReplacementSet::Commit() {
    QList<Prepared>& files = m_files->List;
    if (files.isEmpty()) {
        if (m_files->Record) m_files->Record->Remove();
        m_files->Record.reset();
        return true;
    }
    RecordFile* record = m_files->Record.get();
    // Named under a record that says so (a kill now leaves names that the next start removes),
    // then decided: from here on a kill leaves a set that the next start carries out.
    bool recorded = record && record->Write(m_files->Text(false));
    bool named = true;
    std::set<std::string> dirs;
    for (Prepared& p : files) {
        named = NameTemporary(p) && named;
        dirs.insert(p.Dir);
    }
    for (const std::string& dir : dirs)
        SyncDirectory(dir);
    if (!named) {
        qCWarning(lcSave).noquote() << "could not name the new files - nothing saved";
        for (Prepared& p : files)
            Discard(p);
        files.clear();
        return false;
    }
    recorded = recorded && record->Write(m_files->Text(true));
    if (!recorded)
        // Where no record can be kept the save still goes through, each file whole, as
        // before there were records; only a kill in the next moments could mix the set.
        qCWarning(lcSave).noquote() << "could not keep a record in" << ReadableFileName(SaveStateFolder())
                                    << "- the files are replaced without one";
    dirs.clear();
    qsizetype done = 0;
    for (; done < files.size(); ++done) {
        Prepared& p = files[done];
        if (::rename(p.Temp.c_str(), p.Path.c_str()) != 0) {
            // The rest is left as it is: the record lets the next start finish it.
            qCWarning(lcSave).noquote()
                << "could not replace" << ReadableFileName(p.Path) << "-" << std::strerror(errno);
            break;
        }
        qCInfo(lcSave).noquote() << "replaced" << ReadableFileName(p.Path);
        dirs.insert(p.Dir);
        Release(p);
    }
    for (const std::string& dir : dirs)
        SyncDirectory(dir);
    if (done < files.size()) {
        m_renamesLeft = recorded;
        for (qsizetype i = done; i < files.size(); ++i) {
            if (!recorded) ::unlink(files[i].Temp.c_str()); // nothing could finish it later
            Release(files[i]);
        }
        files.clear();
        m_files->Record.reset(); // closed, not removed: a later start finishes the save
        return false;
    }
    files.clear();
    if (m_files->Record) m_files->Record->Remove();
    m_files->Record.reset();
    return true;
}
