/*
 * Builds a file's identity from stat and statfs, and compares identities. IdentityOf opens the
 * path and hands the descriptor to IdentityOfOpen, so type, times and file system id all come from
 * the same file even if the name is replaced meanwhile.
 */
#include "os/fileidentity.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
qint64 Nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Zero means unknown and matches every id, so equality is not transitive: 1 matches 0 and 0
// matches 2, but 1 does not match 2.
bool SameFileSystem(quint64 a, quint64 b) {
    return a == 0 || b == 0 || a == b;
}

constexpr long kExtMagic = 0xEF53; // ext2, ext3, ext4
constexpr long kBtrfsMagic = 0x9123683E;
} // namespace

bool FileIdentity::operator==(const FileIdentity& o) const {
    return SameFileSystem(FileSystem, o.FileSystem) && Inode == o.Inode && Size == o.Size &&
           ModifiedNs == o.ModifiedNs && ChangedNs == o.ChangedNs;
}

FileIdentity IdentityFromStat(const struct stat& st, quint64 fileSystem) {
    return FileIdentity{fileSystem, quint64(st.st_ino), qint64(st.st_size), Nanoseconds(st.st_mtim),
                        Nanoseconds(st.st_ctim)};
}

quint64 StableFileSystemId(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0 || (fs.f_type != kExtMagic && fs.f_type != kBtrfsMagic)) return 0;
    quint64 id = 0;
    static_assert(sizeof fs.f_fsid == sizeof id);
    // Copied as bytes because the members of f_fsid have no portable names.
    std::memcpy(&id, &fs.f_fsid, sizeof id);
    return id;
}

std::optional<FileIdentity> IdentityOfOpen(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return IdentityFromStat(st, StableFileSystemId(fd));
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    // O_PATH opens the name itself, a link too (which is then no regular file), and no FIFO waits.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto id = IdentityOfOpen(fd);
    ::close(fd);
    return id;
}

bool SameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    // Size and times are left out, so a file rewritten in place still counts as the same; two
    // missing identities do not.
    return a && b && a->Inode == b->Inode && SameFileSystem(a->FileSystem, b->FileSystem);
}
