#pragma once
// A file as stat sees it: any write to it changes one of these (unless it falls into the
// same tick of its file system's clock as the write before). No device number: the kernel
// hands those out anew at every mount (btrfs in mount order, loop devices, USB drives, NVMe
// and device-mapper in the order they appear), so a file would change its identity with a
// reboot. Inode, size and times are kept on the disk; so is the file system's own id on the
// file systems whose statfs id comes from their UUID.
#include <QtGlobal>
#include <optional>
#include <string>

struct stat;

struct FileIdentity {
    quint64 FileSystem = 0; // the file system's own id where it survives a re-mount, else 0
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    // The file systems are compared only where both are known.
    bool operator==(const FileIdentity& other) const;
};

FileIdentity IdentityFromStat(const struct stat& st, quint64 fileSystem = 0);
// The id of the file system an open file lies on where that id survives a re-mount: ext2, ext3
// and ext4 and btrfs make their statfs id from their UUID (xfs and f2fs make it from the
// device number, FUSE gives none); 0 elsewhere.
quint64 StableFileSystemId(int fd);
// The identity of a regular file (not a link), its file system's id included; nothing for
// anything else.
std::optional<FileIdentity> IdentityOf(const std::string& path);
std::optional<FileIdentity> IdentityOfOpen(int fd);
// Whether both are known and name one file (inode, and file system where both know it).
bool SameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b);
