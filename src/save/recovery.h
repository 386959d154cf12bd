#pragma once
// The part of a save that a crash, a kill or a power cut interrupted: what it left (its record
// and temporaries) is carried out or cleared away, under the prefix's lock, before a load reads
// anything and before the next save prepares anything.
#include "save/saverecord.h"
#include "save/statefolder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

// What the recovery asks of the layer that knows Wine: whether Wine runs in the prefix (then
// a save waits for a later start), and how to set a save's registry values in a hive that
// another program changed since.
struct RecoveryHooks {
    enum class Merge {
        Applied,  // the values are set in the hive as it is now
        NotExact, // it is no hive they can be set in exactly: it keeps its content
        Failed,   // it could not be written (errno in `error`): the save waits for a later start
    };
    std::function<bool()> WineRunning;
    std::function<Merge(const std::string& hive, const QList<RecordedValue>& values, int& error)> SetValues;
};

struct FailedFile {
    QString Path;
    int Error = 0; // errno
};

struct RecoveryReport {
    // Files an interrupted save did not replace because another program changed them since
    // (the registry values it set are applied onto a changed hive where that is exact).
    QStringList NotApplied;
    // Files it could not write now (a full disk, a refused rename): it is tried again later.
    QList<FailedFile> Failed;
    // Saves of the prefix that wait, because a Wine server or program of the prefix runs.
    bool WineRunning = false;
    // The files that interrupted saves of the prefix still have to replace (they wait for Wine,
    // a drive or the disk): no other save may replace them before.
    QStringList Held;
};

// Carries out every save of `scope.Prefix` that was cut off after its record was complete and
// whose saving process is gone (its record's lock is free), onto the files it saw only; drops
// saves cut off before that. The caller holds the prefix's lock. Records of other prefixes
// stay for their next start, unless their prefix is gone; a record that names a file outside
// its own folders, a folder through a link, a temporary without its own mark or with a second
// name is damaged and removed without touching a file, as is anything in the state folder that
// is no record of ours (a link, a FIFO, another user's file); one whose folders this start may
// not write (a game folder outside the prefix that `scope` does not name) or cannot find (a
// drive not mounted) stays for a later start.
RecoveryReport FinishInterruptedSaves(const StateFolder& state, const SaveScope& scope,
                                      const RecoveryHooks& hooks);
