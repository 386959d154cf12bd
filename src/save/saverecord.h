#pragma once
// The intent record of a save of several files: which temporary replaces which file, what each
// replaced file was when the save prepared it, and the registry values the save sets. It lies
// in the state folder, locked by the saving process, while the save replaces its files, so
// that the next start can finish a save that was cut off there. Records are outside input: a
// start may meet one left by another version, restored from a backup, damaged or crafted.
#include "os/fileidentity.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>
#include <string>

struct RecordedFile {
    std::string Temp;                     // the temporary holding the new content
    std::string Path;                     // the file it replaces
    std::string Dir;                      // the folder of both
    std::optional<FileIdentity> Replaced; // the file as the save prepared it; nothing: a new file
    std::optional<FileIdentity> TempId;   // the temporary once it had its name
};

// A registry value the save sets in a hive (or a key it creates, without Name).
struct RecordedValue {
    std::string Hive;
    bool Machine = false;
    QString HivePath;
    std::optional<QString> Name;
    QString Value;
    bool operator==(const RecordedValue&) const = default;
};

struct SaveRecord {
    QByteArray Mark;          // 16 hex digits; every temporary of the save bears it
    std::string Prefix;       // the Wine prefix the save belongs to
    QList<std::string> Roots; // the folders the save may write in (no link on the way)
    QList<RecordedFile> Files;
    QList<RecordedValue> Values;
    bool Decided = false; // every temporary had its name: the save had begun to replace
};

// A fresh mark: 16 random hex digits.
QByteArray NewMark();

QByteArray SaveRecordText(const SaveRecord& record);
// The record, or nothing when it is damaged: a line out of place, a path that is not absolute
// and plain (no "." or ".." parts), a temporary that is not ".NAME.qv<mark>" (with the named
// way's six more characters) beside the file it replaces.
std::optional<SaveRecord> ParseSaveRecord(const QByteArray& text);
// Whether a folder entry's name is a temporary of a save for the file `name`, and whose mark.
std::optional<QByteArray> TemporaryMark(const std::string& entry, const std::string& name);
// The name of a save's record in the state folder ("save-<mark>.intent"), and the mark a name
// of that form bears.
QByteArray SaveRecordName(const QByteArray& mark);
std::optional<QByteArray> SaveRecordMark(const QByteArray& name);
// The name of a save's temporary for a file (the named way adds ".XXXXXX").
std::string TemporaryName(const std::string& name, const QByteArray& mark);
