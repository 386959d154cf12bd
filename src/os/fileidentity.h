#pragma once
// A file as stat sees it: any write to it changes one of these (unless it falls into the
// same tick of its file system's clock as the write before).
#include <QtGlobal>
#include <optional>
#include <string>

struct stat;

struct FileIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityFromStat(const struct stat& st);
// The identity of a regular file (not a link); nothing for anything else.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// Whether both are known and name one file.
bool SameFile(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b);
