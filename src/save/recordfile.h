#pragma once
// The intent record of one save in the state folder, locked by the saving process from its
// first version on: a new version is written beside it, locked, and renamed over it, so that
// the name always holds a whole, locked record.
#include "save/saverecord.h"
#include "save/statefolder.h"

class RecordFile {
public:
    RecordFile(const StateFolder& folder, QByteArray mark) : m_folder(folder), m_name(SaveRecordName(mark)) {}
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Writes the record anew; `durable`: it has reached the disk, with its name, on return.
    // False with errno set when it could not be written (the earlier version stays).
    bool Write(const SaveRecord& record, bool durable);
    // Removes the record; nothing waits for the disk (a record that comes back after a crash
    // names files that are replaced already, which the recovery passes over).
    void Remove();
    // Closes the record without removing it, for the next start to finish the save.
    void Leave();

private:
    const StateFolder& m_folder;
    QByteArray m_name;
    UniqueFd m_fd; // the version that holds the name, locked
};
