#pragma once
// The next start's part of a save of several files: what a save cut off by a crash, a kill
// or a power cut left (its record and temporaries) is carried out or cleared away before the
// load reads anything.
#include "save/saverecord.h"
#include "save/statefolder.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

struct RecoveryReport {
    // Files an interrupted save did not replace because another program changed them since
    // (the registry values it set are applied onto a changed hive where that is exact).
    QStringList NotApplied;
    // Saves of the prefix that wait, because a Wine server or program of the prefix runs.
    bool WineRunning = false;
};

// What the recovery asks of the layer that knows Wine: whether Wine runs in the prefix (then
// a save waits for a later start), and how to set a save's registry values in a hive that
// another program changed since (false where that cannot be done exactly).
struct RecoveryHooks {
    std::function<bool()> WineRunning;
    std::function<bool(const std::string& hive, const QList<RecordedValue>& values)> SetValues;
};

// Carries out every save of `scope.Prefix` that was cut off after its record was complete and
// whose saving process is gone (its record's lock is free), onto the files it saw only; drops
// saves cut off before that. Records of other prefixes stay for their next start; a record
// that names anything outside its scope, through a link or without its own mark is damaged
// and removed without touching a file; one whose folder is missing stays for a later start.
RecoveryReport FinishInterruptedSaves(const SaveScope& scope, const RecoveryHooks& hooks);
