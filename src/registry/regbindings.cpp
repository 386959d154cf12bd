/*
 * Reads and writes the game's bound registry values and turns failures into message boxes.
 * InitRegData must run first, since it gives the bindings their keys and names; ReadRegData then
 * fills in the values, among them the folder InstallDir returns. WriteRegValues collects a chain
 * of writes in one RegistryBatch and commits it at the end or at the first failure that stops the
 * chain. A binding's ContinueOnError decides whether its failure stops the chain or the load.
 */
#include "registry/regbindings.h"

#include "os/filename.h"
#include "winapi/wineprefix.h"

#include "registry/logging.h"
#include "tools/tools.h"
#include "wine/wineprocesses.h"
#include "wine/winregistry.h"

#include <QScopeGuard>

RegDataType RegData;

namespace {

void ShowRegError(const RegValType& b, const QString& message, bool writing, const QString& closing) {
    const QString text = (writing ? QStringLiteral("Paramter konnte nicht geschrieben werden:\t")
                                  : QStringLiteral("Paramter konnte nicht gelesen werden:\t")) +
                         message + QStringLiteral("\r\rKey:\t") +
                         AddTrailingChar(RootKeyName(b.RootKey), u'\\') + b.Path +
                         QStringLiteral("\rVar:\t") + b.VarName + closing;
    MsgBox(QStringLiteral("Zugriff auf Registry [") + b.Caption + u']', text, MsgError);
}

QString ClosingText(const RegValType& b) {
    return QStringLiteral("\r\rVorgang wird ") +
           (b.ContinueOnError ? QStringLiteral("fortgesetzt...") : QStringLiteral("abgebrochen!"));
}

// Opens the binding's key and makes sure its value exists; raises ERegError otherwise.
void OpenBinding(TRegistry& reg, const RegValType& b) {
    reg.SetRootKey(b.RootKey);
    if (!reg.OpenKey(b.Path, false)) throw ERegError(KeyNotOpenedText(reg));
    // Because of this check WriteRegValue changes existing values only; missing ones are created
    // by PrepareRegStructure.
    if (!reg.ValueExists(b.VarName)) throw ERegError(QStringLiteral("Variable nicht vorhanden!"));
}

// Within one chain of writes the player hears once that Wine is running.
bool g_inChain = false;
bool g_wineReported = false;

// A running Wine server keeps the registry in memory and would write it back over ours, so
// the hive layer refuses to write; the player is told what to do about it.
void ReportRunningWine() {
    // Outside a chain the second flag has no effect, so each refused single write shows the box
    // again.
    if (g_inChain && g_wineReported) return;
    g_wineReported = true;
    MsgBox(QStringLiteral("Speichern"), WineRunningText(RunningWinePrograms()), MsgError);
}

} // namespace

QString WineRunningText(const QStringList& programs) {
    const QString running =
        programs.isEmpty()
            ? QStringLiteral("Quelvaris oder ein anderes Windows-Programm dieses Wine-Präfixes läuft")
            : QStringLiteral("In diesem Wine-Präfix läuft %1").arg(programs.join(QStringLiteral(", ")));
    return running + QStringLiteral(" noch, darum können die Registry-Werte nicht geschrieben werden.\r"
                                    "Bitte beenden Sie es und speichern Sie dann erneut.");
}

QString WineRunningAtLoadText(const QStringList& programs) {
    const QString text = WineRunningText(programs);
    // Borrows the opening of the other text up to " noch,", so the two wordings must change
    // together: without a match, left(-1) would return that whole text.
    return text.left(text.indexOf(QStringLiteral(" noch,"))) +
           QStringLiteral(
               " noch, darum wird ein unterbrochenes Speichern erst nachgeholt, wenn es beendet ist.\r"
               "Bitte beenden Sie es und starten Sie Quelvaris-Config dann erneut.");
}

void InitRegData() {
    const QString& user = kGameUserKey;
    // Starting from an empty table also drops values read earlier, so InstallDir is empty until
    // the next read.
    RegData = RegDataType{};
    RegData.Locale = {QString(), QStringLiteral("Locale"),  HKEY_CURRENT_USER,
                      user,      QStringLiteral("Sprache"), false};
    // This is the one binding that continues on error: a failure still shows its box, but the load
    // or the chain of writes goes on.
    RegData.ProfileName = {QString(), QStringLiteral("ProfileName"), HKEY_CURRENT_USER,
                           user,      QStringLiteral("Profil-Name"), true};
    RegData.InstallPath = {
        QString(), kInstallPathName, HKEY_LOCAL_MACHINE, kGameMachineKey, QStringLiteral("Install-Dir"),
        false};
}

bool ReadRegValue(RegValType& b) {
    const QString closing = ClosingText(b);
    b.Value.clear();
    TRegistry reg(KEY_ALL_ACCESS);
    try {
        OpenBinding(reg, b);
        b.Value = reg.ReadString(b.VarName);
        reg.CloseKey();
        qCInfo(lcRegistry).noquote() << "read" << b.Path + u'\\' + b.VarName << "="
                                     << ReadableFileName(b.Value);
        return true;
    } catch (const Exception& e) {
        qCWarning(lcRegistry).noquote() << "could not read" << b.VarName << "-" << e.Message();
        ShowRegError(b, e.Message(), false, closing);
        // True here means only that the caller may go on. The value was not read and is left empty
        // by the clearing above.
        return b.ContinueOnError;
    }
}

bool WriteRegValue(RegValType b, RegistryBatch* batch) {
    const QString closing = ClosingText(b);
    TRegistry reg(KEY_ALL_ACCESS, batch);
    try {
        OpenBinding(reg, b);
        // Compares with what the registry holds now, not with what was loaded, so an equal value
        // adds no write to the batch.
        if (reg.ReadString(b.VarName) != b.Value) {
            qCInfo(lcRegistry).noquote() << "write" << b.Path + u'\\' + b.VarName << "=" << b.Value;
            reg.WriteString(b.VarName, b.Value);
        }
        reg.CloseKey();
        return true;
    } catch (const Exception& e) {
        qCWarning(lcRegistry).noquote() << "could not write" << b.VarName << "-" << e.Message();
        if (WineServerRunning()) ReportRunningWine();
        ShowRegError(b, e.Message(), true, closing);
        return b.ContinueOnError;
    }
}

bool WriteRegValues(const QList<RegValType*>& bindings, ReplacementSet* save) {
    g_inChain = true;
    g_wineReported = false;
    // The guard clears the flag on every way out, exceptions included. Left set, it would keep
    // later single writes from reporting a running Wine, as g_wineReported stays true after a
    // chain.
    const auto chainEnds = qScopeGuard([] { g_inChain = false; });
    RegistryBatch batch(save);
    // The values before a failing one are still written; none after it.
    auto commit = [&] {
        QString failed;
        if (batch.Commit(&failed)) return true;
        // The hive that failed shows the box of the first binding it held, as its own write would.
        for (RegValType* b : bindings) {
            // Commit names the failed value, and its binding is found again by that name. A failed
            // ProfileName thus shows its box and still counts as success, while a failed Locale
            // gives false; a name that matches no binding gives false without a box.
            if (b->VarName.compare(failed, Qt::CaseInsensitive) != 0) continue;
            ShowRegError(*b, QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(b->VarName), true,
                         ClosingText(*b));
            return b->ContinueOnError;
        }
        return false;
    };
    for (RegValType* b : bindings) {
        // A failure with ContinueOnError also returns true here, so the chain moves on to the next
        // binding.
        if (WriteRegValue(*b, &batch)) continue;
        // The result is dropped because the chain has already failed; the commit may still show a
        // box of its own.
        commit();
        return false;
    }
    return commit();
}

bool ReadRegData() {
    if (!ReadRegValue(RegData.InstallPath)) return false;
    QString why;
    // The lookup serves the log only: a folder that maps to nothing on Linux leaves a warning and
    // the load goes on.
    if (const auto host = WinToHostPath(InstallDir(), &why))
        qCInfo(lcRegistry).noquote() << "the game's folder" << ReadableFileName(InstallDir()) << "is on Linux"
                                     << ReadableFileName(*host);
    else
        qCWarning(lcRegistry).noquote()
            << "the game's folder" << ReadableFileName(InstallDir()) << "is in no folder on Linux:" << why;
    if (!ReadRegValue(RegData.Locale)) return false;
    return ReadRegValue(RegData.ProfileName);
}

QString KeyNotOpenedText(const TRegistry& reg) {
    return reg.HiveKeptChanging() ? QStringLiteral("Registry-Datei wurde beim Lesen geändert!")
                                  : QStringLiteral("Pfad nicht gefunden!");
}
