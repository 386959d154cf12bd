#include "platform/filereading.h"

#include "platform/filename.h"
#include "platform/logging.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Native(const QString& path) {
    return EncodeFileName(path).toStdString();
}
} // namespace

bool ReadWholeFile(const QString& hostPath, QByteArray& data, qint64 maxSize) {
    data.clear();
    // Non-blocking open and a regular-file check: a FIFO or device must not hang the editor.
    const int fd = ::open(Native(hostPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    const int fd = ::open(Native(hostPath).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
