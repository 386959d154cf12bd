#include "platform/atomicfile.h"

#include "platform/filename.h"
#include "platform/logging.h"
#include "platform/saverecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string Native(const QString& path) {
    return EncodeFileName(path).toStdString();
}

// Follows a chain of symlinks to the file that is really written (which may not exist yet).
bool ResolveLinks(std::string& path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return false;
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] != '/') {
            const auto slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    errno = ELOOP;
    return false;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool g_unnamedAllowed = true;

// The temporaries that the records of interrupted saves name.
std::set<std::string> PendingTemporaries();

// A save killed between naming its new file and renaming it leaves ".NAME.qvPID" behind
// (".NAME.qvPID.XXXXXX" where the file system has no unnamed files); the next save of the
// same file removes those whose process is gone.
void RemoveStaleTemporaries(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::set<std::string> pending = PendingTemporaries();
    const std::string stem = "." + name + ".qv";
    while (dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        if (entry.compare(0, stem.size(), stem) != 0) continue;
        const std::string rest = entry.substr(stem.size());
        const std::string digits = rest.substr(0, rest.find('.'));
        const std::string suffix = rest.substr(digits.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 9 || !(suffix.empty() || suffix.size() == 7))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pending.count(dir + "/" + entry)) continue; // a recorded save is still to be carried out
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH))
            ::unlinkat(::dirfd(d), entry.c_str(), 0);
    }
    ::closedir(d);
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void AllowUnnamedTemporaries(bool allowed) {
    g_unnamedAllowed = allowed;
}

bool WriteFileAtomically(const QString& hostPath, QByteArrayView data) {
    return WriteFileAtomically(hostPath, {data});
}

namespace {

// A file's new content, complete and synced in a named temporary beside it.
// While Fd is open the temporary has no name yet (O_TMPFILE): a crash cannot leave it behind.
struct Prepared : RecordedFile {
    int Fd = -1;
};

// Gives an unnamed temporary its name.
bool NameTemporary(Prepared& p) {
    if (p.Fd < 0) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(p.Fd);
    const auto slash = p.Path.rfind('/');
    RemoveStaleTemporaries(p.Dir, p.Path.substr(slash + 1));
    const bool ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, p.Temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const int saved = errno;
    ::close(p.Fd);
    p.Fd = -1;
    errno = saved;
    return ok;
}

// Drops a prepared file: closes an unnamed temporary, removes a named one.
void Discard(Prepared& p) {
    if (p.Fd >= 0) {
        ::close(p.Fd);
        p.Fd = -1;
    } else {
        ::unlink(p.Temp.c_str());
    }
}

// The extended attributes (Wine keeps the DOS attributes in user.DOSATTRIB) go with the
// content; one that cannot be set is passed over, as a copy would.
void CopyAttributes(const std::string& from, int to) {
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<size_t>(size), '\0');
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    for (size_t at = 0; got > 0 && at < static_cast<size_t>(got); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        std::string value(static_cast<size_t>(length), '\0');
        const ssize_t read = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (read >= 0) (void)::fsetxattr(to, name, value.data(), static_cast<size_t>(read), 0);
    }
}

// `unnamed`: an unnamed temporary stays unnamed and open, to be named by NameTemporary.
std::optional<Prepared> PrepareFile(const QString& hostPath, std::initializer_list<QByteArrayView> pieces,
                                    bool unnamed) {
    std::string path = Native(hostPath);
    if (!ResolveLinks(path)) return std::nullopt;
    const auto slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);

    struct stat old;
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return std::nullopt;
    }
    mode_t mode;
    if (existed) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // The new content goes to an unnamed file first (O_TMPFILE), which a crash cannot leave
    // behind; it gets a name only once it is complete.
    std::string temp;
    bool named = false;
    int fd = g_unnamedAllowed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    if (fd < 0) {
        RemoveStaleTemporaries(dir, name);
        temp = dir + "/." + name + ".qv" + std::to_string(::getpid()) + ".XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        named = true;
    }
    bool ok = true;
    for (QByteArrayView piece : pieces)
        ok = ok && WriteAll(fd, piece.data(), static_cast<size_t>(piece.size()));
    ok = ok && ::fchmod(fd, mode) == 0;
    if (ok && existed && ::geteuid() == 0) (void)!::fchown(fd, old.st_uid, old.st_gid);
    if (ok && existed) CopyAttributes(path, fd);
    ok = ok && ::fsync(fd) == 0;
    if (ok && !named) {
        Prepared p{{dir + "/." + name + ".qv" + std::to_string(::getpid()), path, dir}, fd};
        if (unnamed) return p;
        if (NameTemporary(p)) return p;
        return std::nullopt;
    }
    const int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        const int err = errno ? errno : saved;
        if (named) ::unlink(temp.c_str());
        errno = err;
        return std::nullopt;
    }
    return Prepared{{temp, path, dir}};
}

thread_local ReplacementSet* g_set = nullptr;
QString g_stateFolder;

QString StateFolder() {
    if (!g_stateFolder.isEmpty()) return g_stateFolder;
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (state.startsWith(u'/') ? state : QDir::homePath() + QStringLiteral("/.local/state")) +
           QStringLiteral("/quelvaris-config");
}

QString RecordPath(pid_t pid) {
    return StateFolder() + QStringLiteral("/save-%1.intent").arg(pid);
}

QList<RecordedFile> Recorded(const QList<Prepared>& set) {
    return QList<RecordedFile>(set.begin(), set.end());
}

// Renames every temporary of a set that is still there over its file: a set whose record
// was complete is carried out to the end.
bool CarryOut(const QList<RecordedFile>& set) {
    bool ok = true;
    std::set<std::string> dirs;
    for (const RecordedFile& p : set) {
        struct stat st;
        if (::lstat(p.Temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue; // already renamed
        if (::rename(p.Temp.c_str(), p.Path.c_str()) != 0) {
            qCWarning(lcPlatform).noquote()
                << "could not replace" << QString::fromStdString(p.Path) << "-" << std::strerror(errno);
            ok = false;
            continue;
        }
        qCInfo(lcPlatform).noquote() << "replaced" << QString::fromStdString(p.Path);
        dirs.insert(p.Dir);
    }
    for (const std::string& dir : dirs)
        SyncDirectory(dir);
    return ok;
}

bool WriteRecord(const QString& path, const QByteArray& text) {
    const std::string native = Native(path);
    const std::string temp = native + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text.constData(), static_cast<size_t>(text.size())) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), native.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    SyncDirectory(Native(path.left(qMax(1, path.lastIndexOf(u'/')))));
    return ok;
}

} // namespace

bool WriteFileAtomically(const QString& hostPath, std::initializer_list<QByteArrayView> pieces) {
    if (g_set) return g_set->Add(hostPath, pieces);
    const auto prepared = PrepareFile(hostPath, pieces, false);
    bool ok = prepared.has_value();
    if (ok && ::rename(prepared->Temp.c_str(), prepared->Path.c_str()) != 0) {
        const int err = errno;
        ::unlink(prepared->Temp.c_str());
        errno = err;
        ok = false;
    }
    if (!ok) {
        const int err = errno;
        qCWarning(lcPlatform).noquote() << "could not replace" << hostPath << "-" << std::strerror(err);
        errno = err;
        return false;
    }
    SyncDirectory(prepared->Dir);
    qCInfo(lcPlatform).noquote() << "replaced" << hostPath;
    return true;
}

struct ReplacementSet::Files {
    QList<Prepared> List;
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

ReplacementSet::ReplacementSet() : m_files(std::make_unique<Files>()), m_outer(g_set) {
    if (!m_outer) g_set = this;
}

ReplacementSet::~ReplacementSet() {
    for (Prepared& p : m_files->List)
        Discard(p);
    if (!m_outer) g_set = nullptr;
}

bool ReplacementSet::Add(const QString& hostPath, std::initializer_list<QByteArrayView> pieces) {
    const auto prepared = PrepareFile(hostPath, pieces, true);
    if (!prepared) {
        const int err = errno;
        qCWarning(lcPlatform).noquote() << "could not prepare" << hostPath << "-" << std::strerror(err);
        errno = err;
        return false;
    }
    // A file prepared again (a later write of the same save) keeps only its newest content.
    m_files->Remove(prepared->Path);
    m_files->List.append(*prepared);
    qCInfo(lcPlatform).noquote() << "prepared" << hostPath;
    return true;
}

std::optional<QString> ReplacementSet::PreparedContent(const QString& hostPath) const {
    std::string path = Native(hostPath);
    if (!ResolveLinks(path)) return std::nullopt;
    for (const Prepared& p : m_files->List)
        if (p.Path == path)
            return p.Fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(p.Fd) : QString::fromStdString(p.Temp);
    return std::nullopt;
}

void ReplacementSet::Drop(const QString& hostPath) {
    std::string path = Native(hostPath);
    if (ResolveLinks(path)) m_files->Remove(path);
}

bool ReplacementSet::Commit() {
    if (m_outer) return true; // the outermost set commits everything
    QList<Prepared> files;
    files.swap(m_files->List);
    if (files.isEmpty()) return true;
    const QString record = RecordPath(::getpid());
    QDir().mkpath(StateFolder());
    // Named under a record that says so (a kill now leaves names that the next start removes),
    // then decided: from here on a kill leaves a set that the next start carries out.
    bool recorded = WriteRecord(record, SaveRecordText(Recorded(files), false));
    bool named = true;
    std::set<std::string> dirs;
    for (Prepared& p : files) {
        named = NameTemporary(p) && named;
        dirs.insert(p.Dir);
    }
    for (const std::string& dir : dirs)
        SyncDirectory(dir);
    if (!named) {
        qCWarning(lcPlatform).noquote() << "could not name the new files - nothing saved";
        for (Prepared& p : files)
            Discard(p);
        ::unlink(Native(record).c_str());
        return false;
    }
    recorded = recorded && WriteRecord(record, SaveRecordText(Recorded(files), true));
    if (!recorded) {
        // Where no record can be kept the save still goes through, each file whole, as
        // before there were records; only a kill in the next moments could mix the set.
        qCWarning(lcPlatform).noquote()
            << "could not keep a record in" << StateFolder() << "- the files are replaced without one";
        ::unlink(Native(record).c_str());
    }
    const bool ok = CarryOut(Recorded(files));
    if (ok && recorded) ::unlink(Native(record).c_str()); // a failed one stays for the next start
    return ok;
}

ReplacementSet* ReplacementSet::Active() {
    return g_set;
}

void SetSaveStateFolder(const QString& folder) {
    g_stateFolder = folder;
}

namespace {
// An intent record in the state folder, read and checked.
struct RecordFile {
    QString Path;
    std::optional<pid_t> Pid;          // nothing when the name holds no number
    std::optional<SaveRecord> Content; // nothing when it is damaged
};

QList<RecordFile> RecordFiles() {
    QList<RecordFile> records;
    const QDir dir(StateFolder());
    for (const QString& name : dir.entryList({QStringLiteral("save-*.intent")}, QDir::Files | QDir::System)) {
        bool number = false;
        const pid_t pid = name.mid(5, name.size() - 12).toInt(&number);
        const QString path = dir.filePath(name);
        QByteArray text;
        records.append({path, number ? std::optional(pid) : std::nullopt,
                        ReadWholeFile(path, text, 1024 * 1024) ? ParseSaveRecord(text) : std::nullopt});
    }
    return records;
}
} // namespace

void FinishInterruptedSaves() {
    QDir dir(StateFolder());
    // A record that was being written when its process died.
    for (const QString& name :
         dir.entryList({QStringLiteral("save-*.intent.new")}, QDir::Files | QDir::System)) {
        bool number = false;
        const pid_t pid = name.mid(5, name.size() - 16).toInt(&number);
        if (number && pid != ::getpid() && ::kill(pid, 0) != 0) ::unlink(Native(dir.filePath(name)).c_str());
    }
    for (const RecordFile& file : RecordFiles()) {
        if (!file.Pid || *file.Pid == ::getpid() || (*file.Pid > 0 && ::kill(*file.Pid, 0) == 0))
            continue; // its save still runs
        const QString& path = file.Path;
        const std::optional<SaveRecord>& record = file.Content;
        if (!record) {
            qCWarning(lcPlatform).noquote() << "removed the damaged record" << path;
            ::unlink(Native(path).c_str());
            continue;
        }
        if (!record->Decided) {
            // Killed while its temporaries got their names: the save never began to replace.
            qCInfo(lcPlatform).noquote() << "dropping the save that was not begun:" << path;
            for (const RecordedFile& p : record->Files)
                ::unlink(p.Temp.c_str());
            ::unlink(Native(path).c_str());
            continue;
        }
        qCInfo(lcPlatform).noquote() << "carrying out the interrupted save of" << path;
        if (CarryOut(record->Files)) ::unlink(Native(path).c_str());
    }
}

namespace {
std::set<std::string> PendingTemporaries() {
    std::set<std::string> temps;
    for (const RecordFile& file : RecordFiles())
        if (file.Content)
            for (const RecordedFile& p : file.Content->Files)
                temps.insert(p.Temp);
    return temps;
}
} // namespace

namespace {
// During a set, a file's reads see what the set prepared for it.
QString ReadSource(const QString& hostPath) {
    if (g_set)
        if (auto temp = g_set->PreparedContent(hostPath)) return *temp;
    return hostPath;
}
} // namespace

bool ReadWholeFile(const QString& hostPath, QByteArray& data, qint64 maxSize) {
    data.clear();
    // Non-blocking open and a regular-file check: a FIFO or device must not hang the editor.
    const int fd = ::open(Native(ReadSource(hostPath)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (maxSize >= 0 && st.st_size > maxSize)) {
        ::close(fd);
        return false;
    }
    data.reserve(static_cast<qsizetype>(st.st_size));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        data.append(buf, n);
        if (maxSize >= 0 && data.size() > maxSize) { // grew while being read
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) data.clear();
    if (ok)
        qCDebug(lcPlatform).noquote() << "read" << hostPath << data.size() << "bytes";
    else
        qCInfo(lcPlatform).noquote() << "could not read" << hostPath << "whole";
    return ok;
}

bool IsWriteProtected(const QString& hostPath) {
    const std::string path = Native(hostPath);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & 0222) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0;
}

namespace {

// The mapped ranges, for the SIGBUS handler: a fixed table of atomics, since the handler may
// run on any thread at any moment and can take no lock.
struct MappedRange {
    std::atomic<uintptr_t> start{0};
    std::atomic<size_t> size{0};
    std::atomic<bool> cut{false};
};
constexpr int kMappedRanges = 64;
MappedRange g_ranges[kMappedRanges];
struct sigaction g_previousBusAction;

void ChainBusSignal(int sig, siginfo_t* info, void* context) {
    if (g_previousBusAction.sa_flags & SA_SIGINFO) {
        if (g_previousBusAction.sa_sigaction) {
            g_previousBusAction.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previousBusAction.sa_handler != SIG_DFL && g_previousBusAction.sa_handler != SIG_IGN) {
        g_previousBusAction.sa_handler(sig);
        return;
    }
    ::signal(SIGBUS, SIG_DFL); // the fault repeats on return and ends the program as usual
}

// A read past the end of a file that shrank while it was mapped: the page is replaced by a
// page of zeros, so the read goes on, and the mapping is marked cut.
void OnBusSignal(int sig, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (MappedRange& r : g_ranges) {
        const uintptr_t start = r.start.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= start + r.size.load(std::memory_order_acquire))
            continue;
        const uintptr_t page = address & ~uintptr_t(::sysconf(_SC_PAGESIZE) - 1);
        if (::mmap(reinterpret_cast<void*>(page), size_t(::sysconf(_SC_PAGESIZE)), PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        r.cut.store(true, std::memory_order_release);
        return;
    }
    ChainBusSignal(sig, info, context);
}

int GuardRange(void* address, size_t size) {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    }();
    if (!installed) return -1;
    for (int i = 0; i < kMappedRanges; ++i) {
        uintptr_t expected = 0;
        // Claim the slot with a marker first, so that no other thread takes it.
        if (g_ranges[i].start.compare_exchange_strong(expected, 1)) {
            g_ranges[i].cut.store(false);
            g_ranges[i].size.store(size);
            g_ranges[i].start.store(reinterpret_cast<uintptr_t>(address), std::memory_order_release);
            return i;
        }
    }
    return -1;
}

qint64 Nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

MappedFile::MappedFile(const QString& hostPath, bool sparse) {
    const int fd = ::open(Native(ReadSource(hostPath)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_open = true;
    m_fd = fd;
    m_size = static_cast<size_t>(st.st_size);
    m_mtimeNs = Nanoseconds(st.st_mtim);
    if (m_size == 0) return;
    m_address = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m_address == MAP_FAILED) {
        m_address = nullptr;
        m_size = 0;
        m_open = false;
        return;
    }
    m_slot = GuardRange(m_address, m_size);
    if (m_slot < 0) {
        // Without the guard a cut file would kill the program: read it instead.
        ::munmap(m_address, m_size);
        m_address = nullptr;
        m_open = ReadWholeFile(hostPath, m_copy);
        m_size = size_t(m_copy.size());
        return;
    }
    if (sparse) ::madvise(m_address, m_size, MADV_RANDOM);
}

MappedFile::~MappedFile() {
    if (m_address) {
        if (m_slot >= 0) g_ranges[m_slot].start.store(0, std::memory_order_release);
        ::munmap(m_address, m_size);
    }
    if (m_fd >= 0) ::close(m_fd);
}

bool MappedFile::Intact() const {
    if (!m_open) return false;
    if (m_slot >= 0 && g_ranges[m_slot].cut.load(std::memory_order_acquire)) return false;
    struct stat st;
    return m_fd < 0 ||
           (::fstat(m_fd, &st) == 0 && size_t(st.st_size) == m_size && Nanoseconds(st.st_mtim) == m_mtimeNs);
}

QByteArray MappedFile::Bytes() const {
    if (!m_address) return m_copy;
    return QByteArray::fromRawData(static_cast<const char*>(m_address), static_cast<qsizetype>(m_size));
}
