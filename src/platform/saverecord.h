#pragma once
// The intent record of a save of several files: which temporary replaces which file. It lies
// in the state folder while the save replaces its files, so that the next start can finish a
// save that was cut off there. Records are outside input: a start may meet one left by another
// version, restored from a backup or damaged.
#include <QByteArray>
#include <QList>
#include <optional>
#include <string>

struct RecordedFile {
    std::string Temp; // the temporary holding the new content
    std::string Path; // the file it replaces
    std::string Dir;  // the folder of both
};

struct SaveRecord {
    QList<RecordedFile> Files;
    bool Decided = false; // every temporary had its name: the save had begun to replace
};

// A head line, then each temporary and its file hex-encoded; an end line once decided.
QByteArray SaveRecordText(const QList<RecordedFile>& files, bool decided);
// The record's files, or nothing when it is damaged or names anything but a temporary of ours
// (".NAME.qv...") beside the file it replaces.
std::optional<SaveRecord> ParseSaveRecord(const QByteArray& text);
