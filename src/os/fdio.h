#pragma once
// Writing through descriptors and the paths they reach: what every writer of whole files needs.
#include <QByteArray>
#include <QList>
#include <QString>
#include <string>
#include <sys/types.h>
#include <utility>

// The bytes of a decoded file name.
std::string Native(const QString& path);
// Writes all of it, going on after an interruption; false on an error.
bool WriteAll(int fd, const char* p, size_t n);
// Follows a chain of symlinks to the file that is really written (which may not exist yet).
bool ResolveLinks(std::string& path);
// The file a write reaches: links followed to the end, its folder without links; empty when a
// chain of links has no end.
std::string TargetOf(const QString& hostPath);
// Makes the folder's entries (new names, renames, removals) reach the disk.
void SyncDirectory(const std::string& dir);

// An open descriptor that is closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// Replaces `name` in the open folder with a file of `data`: written to the new file `temp`
// there (mode `mode`, locked while it is written so that another writer's sweep passes it
// over; where `lockRequired`, nothing is written without that lock), synced where `durable`,
// and renamed over `name`, the folder synced where durable. The file, still open and locked;
// or nothing, with errno set and no `temp` left behind.
UniqueFd ReplaceInFolder(int folder, const QByteArray& temp, const QByteArray& name, QByteArrayView data,
                         mode_t mode, bool durable, bool lockRequired = false);

// The names in an open folder (no "." and ".."), in the folder's own order; empty when it cannot
// be read.
QList<QByteArray> EntriesAt(int folder);
