#pragma once
// The state folder: where the intent records of saves and the prefixes' save locks are kept.
#include "os/fdio.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a save may write: the Wine prefix and the folders it writes in besides (the game
// folder, where it lies outside the prefix).
struct SaveScope {
    QString Prefix;
    QStringList Roots;
};

// $XDG_STATE_HOME/quelvaris-config (else ~/.local/state/quelvaris-config) unless set here.
QString SaveStateFolder();
void SetSaveStateFolder(const QString& folder);

// The state folder, opened as a folder of the program's own (see OpenOwnFolder): everything
// in it is reached through this descriptor.
class StateFolder {
public:
    // Nothing, with `error` (errno) and `why`, when it cannot be had; `create`: it is made
    // (synced into its parent) where it is missing.
    static std::optional<StateFolder> Open(bool create, int* error = nullptr, QString* why = nullptr);

    int Fd() const { return m_fd.Get(); }
    const QString& Path() const { return m_path; }
    // The names in it that a save may have left ("save-...").
    QList<QByteArray> SaveEntries() const;
    // Whether the record of the save with this mark is there.
    bool HasRecord(const QByteArray& mark) const;
    // Makes the folder's entries reach the disk.
    void Sync() const;
    // Whether a lock on an open file here keeps a second open file description of it from
    // taking one too (some FUSE file systems grant both): asked of the file system once.
    bool LocksExclude() const;

private:
    StateFolder(UniqueFd fd, QString path) : m_fd(std::move(fd)), m_path(std::move(path)) {}
    UniqueFd m_fd;
    QString m_path;
};

// Whether the state folder holds anything a save left (a record, whole or not); the folder is
// not made.
bool SaveRecordsWaiting();
