#pragma once
// The state folder: where the intent records of saves and the prefixes' save locks are kept.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a save may write: the Wine prefix and the folders it writes in besides (the game
// folder, where it lies outside the prefix).
struct SaveScope {
    QString Prefix;
    QStringList Roots;
};

// $XDG_STATE_HOME/quelvaris-config (else ~/.local/state/quelvaris-config) unless set here.
QString SaveStateFolder();
void SetSaveStateFolder(const QString& folder);
// Where the record of the save with this mark lies.
QByteArray SaveRecordPath(const QByteArray& mark);
// The names in the state folder that a save may have left ("save-...").
QList<QByteArray> SaveEntries();
// Whether the state folder holds anything a save left (a record, whole or not).
bool SaveRecordsWaiting();
