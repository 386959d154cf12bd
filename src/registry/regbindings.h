#pragma once
// The three registry values bound to settings of the game.
#include "winapi/exception.h"

#include <QList>
#include <QString>

class RegistryBatch;
class ReplacementSet;
class TRegistry;

struct RegValType {
    QString Value;
    QString VarName;
    quint32 RootKey = 0;
    QString Path;
    QString Caption;
    bool ContinueOnError = false;
};

// The game's keys as the game spells them, and the value that holds its installation folder.
inline const QString kGameMachineKey = QStringLiteral("SOFTWARE\\Trevandolix\\Quelvaris");
inline const QString kGameUserKey = QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf");
inline const QString kInstallPathName = QStringLiteral("INSTALL_PATH");

struct RegDataType {
    RegValType Locale;
    RegValType ProfileName;
    RegValType InstallPath;
};

extern RegDataType RegData;

// Why OpenKey gave false: "Pfad nicht gefunden!", or, when the hive kept changing while it
// was read, that it changed (the key may well be there).
QString KeyNotOpenedText(const TRegistry& reg);

// The program's own registry error ("Pfad nicht gefunden!", "Variable nicht vorhanden!").
class ERegError : public Exception {
public:
    using Exception::Exception;
};

// Fills RegData with its fixed table; every Value empty.
void InitRegData();

// The game's installation directory: the text of the installation-path binding.
inline const QString& InstallDir() {
    return RegData.InstallPath.Value;
}

bool ReadRegValue(RegValType& b);
// Writes the binding's value back when it changed (into `batch`, where given).
bool WriteRegValue(RegValType b, RegistryBatch* batch = nullptr);
bool ReadRegData();
// Writes back the bindings that changed, in the given order, each hive prepared once in `save`
// (where none is given, replaced at once); false (after the binding's box) at the first that fails.
bool WriteRegValues(const QList<RegValType*>& bindings, ReplacementSet* save = nullptr);
// The box shown before a write's own box when it was refused because Wine is running, with
// the running programs' names where they are known.
QString WineRunningText(const QStringList& programs);
// The same at the load, where an interrupted save waits for Wine to end.
QString WineRunningAtLoadText(const QStringList& programs);
