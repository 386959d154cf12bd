#pragma once
// The files of one save: each file's new content, complete and synced in a temporary beside it
// (unnamed until the commit, where the file system allows), and the registry values the save
// sets. The writers are given the set (IniFile, RegistryBatch): their writes only prepare, and
// their reads see what they prepared (PreparedContent). A SaveTransaction owns the set and
// replaces its files together; what is not committed is dropped with the set.
#include "save/preparedfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

class ReplacementSet {
public:
    // `state`: the state folder whose records keep other saves' temporaries (may be null).
    ReplacementSet(QByteArray mark, const StateFolder* state) : m_mark(std::move(mark)), m_state(state) {}
    ~ReplacementSet();
    ReplacementSet(const ReplacementSet&) = delete;
    ReplacementSet& operator=(const ReplacementSet&) = delete;

    // Prepares the file's new content; false with errno set when it cannot be.
    bool Add(const QString& hostPath, std::initializer_list<QByteArrayView> pieces);
    // A registry value the save sets in a hive it prepared (nothing as `name`: a key it creates),
    // for the recovery to set onto a newer hive.
    void RecordValue(const QString& hive, bool machine, const QString& hivePath,
                     const std::optional<QString>& name, const QString& value);
    // The file that holds a file's prepared content, if the set has one.
    std::optional<QString> PreparedContent(const QString& hostPath) const;
    // Takes a prepared file out of the set again.
    void Drop(const QString& hostPath);

    const QByteArray& Mark() const { return m_mark; }
    QList<Prepared>& Files() { return m_files; }
    const QList<RecordedValue>& Values() const { return m_values; }
    // Told whenever a temporary got its name while being prepared (on file systems without
    // unnamed files), so that a record can name it for a start after a kill.
    void OnNamedTemporary(std::function<void()> told) { m_named = std::move(told); }
    // Drops every prepared file.
    void DiscardAll();

private:
    // Drops what the set holds for the file (its path links resolved), if anything.
    void DiscardFile(const std::string& path);

    QByteArray m_mark;
    const StateFolder* m_state;
    QList<Prepared> m_files;
    QList<RecordedValue> m_values;
    std::function<void()> m_named;
};
