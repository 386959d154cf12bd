#pragma once
// The next start's part of a save of several files: what a save cut off by a crash, a kill
// or a power cut left (its record and temporaries) is carried out or cleared away before the
// load reads anything.
#include <QString>
#include <QStringList>

// What a save may write: the Wine prefix and the folders it writes in besides (the game
// folder, where it lies outside the prefix).
struct SaveScope {
    QString Prefix;
    QStringList Roots;
};

// Where the intent records and the prefixes' save locks are kept: $XDG_STATE_HOME/quelvaris-config
// (else ~/.local/state/quelvaris-config) unless set here.
QString SaveStateFolder();
void SetSaveStateFolder(const QString& folder);
// Where the record of the save with this mark lies.
QByteArray SaveRecordPath(const QByteArray& mark);
// Whether the state folder holds anything a save left (a record, whole or not).
bool SaveRecordsWaiting();

struct RecoveryReport {
    // Files an interrupted save did not replace because another program changed them since
    // (the registry values it set are applied onto a changed hive where that is exact).
    QStringList NotApplied;
    // Saves of the prefix that wait, because a Wine server or program of the prefix runs.
    bool WineRunning = false;
};

// Carries out every save of `scope.Prefix` that was cut off after its record was complete and
// whose saving process is gone (its record's lock is free), onto the files it saw only; drops
// saves cut off before that. Records of other prefixes stay for their next start; a record
// that names anything outside its scope, through a link or without its own mark is damaged
// and removed without touching a file; one whose folder is missing stays for a later start.
RecoveryReport FinishInterruptedSaves(const SaveScope& scope);
