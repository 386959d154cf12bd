#pragma once
// The game's registry structure, created on request, and the change of its directory.
#include <QString>
#include <QStringList>
#include <array>

class ReplacementSet;

struct RegCreateValType {
    quint32 RootKey = 0;
    QString Path;
    QString VarName;
    QString Value;
};

extern std::array<RegCreateValType, 13> RegCreateTable;
void InitRegCreateTable();

// What the setup did: its progress log, and the lines of its errors.
struct RegStructureRun {
    QStringList Log;
    QStringList Errors;
};
// Creates every missing key and value of the table, never changing one that exists, each hive
// prepared once in `save` (where none is given, replaced at once).
RegStructureRun PrepareRegStructure(ReplacementSet* save);
// Reports: the progress log when all went well, else the list of errors.
void ReportRegStructure(const RegStructureRun& run);
// Both at once.
void CreateRegStructure(ReplacementSet* save = nullptr);
// Writes the folder into the game's four path values, the hive prepared once in `save` (where
// none is given, replaced at once). Errors leave it (ERegError "Pfad nicht gefunden!" or the
// registry layer's write error), the values before the failing one prepared.
void WriteGameDir(const QString& folder, ReplacementSet* save = nullptr);
