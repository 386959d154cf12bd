#pragma once
// One save of several files that takes effect as a whole.
#include "save/statefolder.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>

// The writers of a save are given the set (IniFile, RegistryBatch): their writes only prepare
// each file's new content (complete and synced in a temporary beside it, which stays unnamed
// until the commit where the file system allows it), and PreparedContent() lets their reads see
// it. Commit() then writes an intent record (which temporary replaces which file, what each
// file was when the save prepared it) into the state folder, holding a lock on it, renames
// every temporary over its file with nothing slow in between, and removes the record: a kill
// at any moment leaves every file of the set old, or every file new once the next start's
// FinishInterruptedSaves has run. What is not committed is dropped.
class ReplacementSet {
public:
    explicit ReplacementSet(SaveScope scope);
    ~ReplacementSet();
    ReplacementSet(const ReplacementSet&) = delete;
    ReplacementSet& operator=(const ReplacementSet&) = delete;

    bool Add(const QString& hostPath, std::initializer_list<QByteArrayView> pieces);
    // A registry value the save sets in a hive it prepared (nothing as `name`: a key it creates),
    // for the recovery to set onto a newer hive.
    void RecordValue(const QString& hive, bool machine, const QString& hivePath,
                     const std::optional<QString>& name, const QString& value);
    // The temporary holding a file's prepared content, if the set has one.
    std::optional<QString> PreparedContent(const QString& hostPath) const;
    // Takes a prepared file out of the set again.
    void Drop(const QString& hostPath);
    // False when the files could not be prepared for replacing, or a rename failed: then the
    // commit stops there, the record stays and the next start carries the rest out
    // (RenamesLeft() tells). Where the state folder cannot be written the files are replaced
    // without a record.
    bool Commit();
    bool RenamesLeft() const { return m_renamesLeft; }

private:
    struct Files;
    std::unique_ptr<Files> m_files;
    bool m_renamesLeft = false;
};
