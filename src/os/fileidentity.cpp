#include "os/fileidentity.h"

#include <sys/stat.h>

namespace {
qint64 Nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

FileIdentity IdentityFromStat(const struct stat& st) {
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), Nanoseconds(st.st_mtim),
                        Nanoseconds(st.st_ctim)};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return IdentityFromStat(st);
}

bool SameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
    return a && b && a->Device == b->Device && a->Inode == b->Inode;
}
