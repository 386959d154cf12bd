#pragma once
// The Windows registry as the game sees it, kept in the Wine prefix's hive files and read
// and written without Wine: HKEY_LOCAL_MACHINE is system.reg, HKEY_CURRENT_USER user.reg.
// One object per operation; nothing stays open between operations.
#include "wine/hivetext.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

const quint32 KEY_ALL_ACCESS = 0xF003F;

class PagedFile;
class RegistryBatch;

class TRegistry {
public:
    // With `batch`, writes go into the batch (see RegistryBatch), and reads of a hive the batch
    // holds see its writes.
    explicit TRegistry(quint32 access = KEY_ALL_ACCESS, RegistryBatch* batch = nullptr);

    quint32 RootKey() const { return m_root; }
    // Selecting a root closes the key that is open.
    void SetRootKey(quint32 rootKey);

    // Opens an existing key; false, without an error, when it is missing or cannot be
    // opened with full access. Creating is not offered.
    bool OpenKey(const QString& key, bool canCreate = false);
    bool KeyExists(const QString& key);
    // Creates the key and any missing keys above it; raises ERegistryException on failure.
    bool CreateKey(const QString& key);
    bool ValueExists(const QString& name);
    QString ReadString(const QString& name);
    void WriteString(const QString& name, const QString& value);
    void CloseKey();

    QString CurrentPath() const { return m_current.value_or(QString()); }
    // Whether the last OpenKey failed because the hive kept changing while it was read (a
    // backup being restored, Wine writing), rather than for a missing key.
    bool HiveKeptChanging() const { return m_changing; }

private:
    QString Absolute(const QString& key) const;
    std::optional<QString> HiveFile() const;
    QString HivePath(const QString& key, PagedFile* reading = nullptr) const;
    bool HasFullAccess() const;
    // Creates the key and sets the value, if any; false when the hive may not or cannot be
    // written (the callers give the message).
    bool ModifyHive(const QString& key, const std::optional<std::pair<QString, QString>>& value);
    const HiveValue* FindValue(const QString& name) const;

    quint32 m_access;
    quint32 m_root;
    RegistryBatch* m_batch;
    std::optional<QString> m_current;
    QList<HiveValue> m_values; // the open key's values as read when it was opened
    bool m_changing = false;
};

class ReplacementSet;

// The registry writes of one save. Each hive it writes is read whole and checked once, at its
// first write; the writes change that copy, which the reads of the batch's TRegistry objects
// see. Commit() prepares each changed hive once with all of its changes in `save` (whose
// transaction replaces them with the save's other files), or, without a save, replaces each
// hive on its own. Nothing reaches the files before.
class RegistryBatch {
public:
    explicit RegistryBatch(ReplacementSet* save);
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Prepares every changed hive; false when one could not be prepared, with the name of the
    // first value (empty for a key) that it held in `failedName` (and its position among the
    // batch's writes in `failedAt`). No write after that one is prepared, whichever hive it
    // belongs to; those before it are.
    bool Commit(QString* failedName = nullptr, qsizetype* failedAt = nullptr);
    // The number of writes so far.
    qsizetype Writes() const { return m_changes.size(); }

private:
    friend class TRegistry;
    struct Change {
        QString file;
        QString hivePath;
        std::optional<std::pair<QString, QString>> value;
        qint64 nowMs;
    };
    struct Hive;
    // The hive as the batch's writes have made it, read and checked at the first write;
    // nothing (after a warning) when it may not be written.
    const HiveText* Writable(const QString& file, bool machine);
    // The same, where the batch holds the hive.
    const HiveText* Held(const QString& file);
    void Record(const QString& file, const QString& hivePath,
                const std::optional<std::pair<QString, QString>>& value);
    const HiveText& Now(Hive& h);
    // Whether a Wine server of the prefix runs, looked for once per batch.
    bool ServerRunning();
    // Prepares the hive with the batch's writes before `limit` in `set`.
    bool Prepare(ReplacementSet& set, Hive& h, qsizetype limit);

    ReplacementSet* m_save;
    QList<Change> m_changes;
    std::vector<std::unique_ptr<Hive>> m_hives;
    std::optional<bool> m_wineRunning;
};

// The path under which a 32-bit program finds an HKLM key: HKLM\Software of a 64-bit
// prefix (arch() gives "win64") lies below Wow6432Node.
QString Wow32MachinePath(const QString& key, const std::function<QString()>& arch);

// A string value of HKEY_LOCAL_MACHINE in any prefix, as the game (a 32-bit program) sees
// it, read from the hive without Wine; nothing when it is not there. For ruling out many
// hives quickly it reads only where Wine's order of keys and the hive's end can hold the key
// (see HiveText::FindBlockQuickly). `near`: as for FindValuesQuickly. With `prefetch`, the
// pages it reads when the key is near `near` (its header, its end and there) are asked of the
// kernel together before the first is read: a hive not in the page cache then waits for one
// batch of disk reads instead of several in turn.
std::optional<QString> ReadMachineString(const QString& prefix, const QString& key, const QString& name,
                                         qint64* near = nullptr, bool prefetch = false);
// Whether the prefix's machine hive is in the page cache (see InPageCache).
bool MachineHiveInPageCache(const QString& prefix);

// The hive file's architecture ("win32", "win64"): from the hive itself, else the other
// hive, else whether the prefix has a syswow64 folder.
QString PrefixArch();
// Why a hive of a prefix may not be written, or nothing: the prefix's folder missing or
// write-protected, or the hive itself write-protected.
const char* WriteProtection(const QString& prefix, const QString& hive);
