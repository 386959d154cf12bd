#pragma once
// The game's registry structure, created on request, and the change of its directory.
#include <QString>
#include <array>

struct RegCreateValType {
    quint32 RootKey = 0;
    QString Path;
    QString VarName;
    QString Value;
};

extern std::array<RegCreateValType, 13> RegCreateTable;
void InitRegCreateTable();

// Creates every missing key and value of the table, never changing one that exists, and
// reports: the progress log when all went well, else the list of errors.
void CreateRegStructure();
// Writes the folder into the game's four path values. Errors leave it (ERegError
// "Pfad nicht gefunden!" or the registry layer's write error).
void WriteGameDir(const QString& folder);
