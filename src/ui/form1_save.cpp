// The window's saves: "Speichern", the change of the game folder and "Struktur anlegen" each
// run as one save transaction of the prefix, and the load finishes an interrupted save; the
// boxes tell the player what could not be done.
#include "ui/form1.h"

#include "os/filename.h"
#include "registry/regbindings.h"
#include "save/transaction.h"
#include "tools/tools.h"
#include "winapi/wineprefix.h"
#include "wine/hiverecovery.h"
#include "wine/wineprocesses.h"
#include "wine/winregistry.h"

namespace {

// How long a save waits for another editor's save (or start) of the prefix to end.
constexpr int kLockWaitMs = 3000;

// What a save of the open prefix may write: the prefix and the game folder (which may lie
// outside it), the latter as the prefix's registry names it.
SaveScope CurrentSaveScope(const std::optional<QString>& gameDir) {
    SaveScope scope{WinePrefix(), {}};
    if (gameDir)
        if (const auto host = WinToHostPath(*gameDir)) scope.Roots << *host;
    return scope;
}

QString FileLines(const QStringList& files) {
    QStringList shown;
    for (const QString& f : files)
        shown << ReadableFileName(f);
    return shown.join(u'\r');
}

// Whether to save although a kill could mix the files: the player decides, No the default.
bool AskUnprotectedSave(const QString& caption, const Unprotected& why) {
    const QString folder = ReadableFileName(why.Folder);
    QString reason;
    switch (why.Reason) {
    case Unprotected::FolderUnusable:
        reason = QStringLiteral("der Ordner %1 kann nicht benutzt werden").arg(folder) +
                 (why.Error ? QStringLiteral(" (%1)").arg(FileErrorText(why.Error)) : QString());
        break;
    case Unprotected::FolderFull:
        reason = QStringLiteral("im Ordner %1 ist kein Platz mehr").arg(folder);
        break;
    case Unprotected::LocksShared:
        reason =
            QStringLiteral("das Dateisystem des Ordners %1 sperrt Dateien nicht zuverlässig").arg(folder);
        break;
    }
    return MsgBox(caption,
                  QStringLiteral("Quelvaris-Config kann dieses Speichern nicht absichern: ") + reason +
                      QStringLiteral(
                          ".\rWird es unterbrochen (Absturz, Stromausfall), können Dateien teils neu und "
                          "teils alt sein, und ein zweites Quelvaris-Config könnte zugleich in dieses "
                          "Wine-Präfix schreiben.\rTrotzdem speichern?"),
                  MsgWarnYesNo) == IdYes;
}

// What the recovery of an interrupted save could not do. `atLoad`: the start's recovery, which
// also says that a save waits for Wine (a save says so when it cannot be made for that).
void ReportRecovery(const RecoveryReport& report, bool atLoad) {
    if (atLoad && report.WineRunning)
        MsgBox(QStringLiteral("Speichern"), WineRunningAtLoadText(RunningWinePrograms()), MsgError);
    if (!report.NotApplied.isEmpty())
        MsgBox(
            QStringLiteral("Speichern"),
            QStringLiteral("Ein unterbrochenes Speichern wurde nachgeholt, aber diese Dateien hat inzwischen "
                           "ein anderes Programm geändert. Sie behalten dessen Stand; was das unterbrochene "
                           "Speichern darin ändern sollte, fehlt:\r") +
                FileLines(report.NotApplied),
            MsgInfo);
    if (!report.Failed.isEmpty()) {
        QStringList lines;
        for (const FailedFile& f : report.Failed)
            lines << ReadableFileName(f.Path) + QStringLiteral(": ") + FileErrorText(f.Error);
        MsgBox(QStringLiteral("Speichern"),
               QStringLiteral("Ein unterbrochenes Speichern konnte nicht nachgeholt werden, diese Dateien "
                              "konnten nicht geschrieben werden:\r") +
                   lines.join(u'\r') + QStringLiteral("\rEs wird beim nächsten Start erneut versucht."),
               MsgError);
    }
}

void ReportCommit(const SaveTransaction::Result& result, const RecoveryReport& recovery) {
    switch (result.Outcome) {
    case SaveTransaction::Result::Saved:
    case SaveTransaction::Result::Cancelled:
        return;
    case SaveTransaction::Result::NotNamed:
    case SaveTransaction::Result::Failed:
        MsgBox(QStringLiteral("Speichern"), QStringLiteral("Speichern war nicht erfolgreich..."), MsgInfo);
        return;
    case SaveTransaction::Result::RenamesLeft:
        MsgBox(QStringLiteral("Speichern"),
               QStringLiteral(
                   "Speichern war nicht erfolgreich...\rNicht alle Dateien konnten ersetzt werden; der "
                   "Rest wird beim nächsten Start nachgeholt."),
               MsgInfo);
        return;
    case SaveTransaction::Result::Held:
        MsgBox(QStringLiteral("Speichern"),
               (recovery.WineRunning
                    ? QStringLiteral(
                          "Ein früher unterbrochenes Speichern wartet, bis Wine in diesem Wine-Präfix "
                          "beendet ist.")
                    : QStringLiteral("Ein früher unterbrochenes Speichern ist noch nicht nachgeholt.")) +
                   QStringLiteral(" Bis dahin gehören ihm diese Dateien, darum wurde nichts gespeichert:\r") +
                   FileLines(result.Files) +
                   (recovery.WineRunning
                        ? QStringLiteral(
                              "\rBitte beenden Sie Wine und starten Sie Quelvaris-Config dann erneut.")
                        : QStringLiteral("\rEs wird beim nächsten Start erneut versucht.")),
               MsgError);
        return;
    }
}

} // namespace

void TForm1::FinishInterruptedSave() {
    if (!SaveRecordsWaiting()) return;
    // Before anything is read, with the game folder as the prefix's registry names it.
    SaveTransaction recovery(
        CurrentSaveScope(ReadMachineString(WinePrefix(), kGameMachineKey, kInstallPathName)),
        WineRecoveryHooks());
    // Another editor's save of the prefix, if one runs, is left to end; this start's load then
    // reads what it saved, and the next save finishes what is left.
    if (recovery.Recover(kLockWaitMs)) ReportRecovery(recovery.Recovery(), true);
}

bool TForm1::RunSave(const QString& caption, const std::optional<QString>& gameDir,
                     const std::function<void(ReplacementSet&)>& write) {
    const AskUnprotected ask = [&caption](const Unprotected& why) {
        return AskUnprotectedSave(caption, why);
    };
    SaveTransaction save(CurrentSaveScope(gameDir), WineRecoveryHooks());
    const SaveTransaction::Start start = save.Begin(kLockWaitMs, ask);
    ReportRecovery(save.Recovery(), false);
    if (start == SaveTransaction::Start::Busy) {
        MsgBox(QStringLiteral("Speichern"),
               QStringLiteral("Ein anderes Quelvaris-Config speichert gerade in dieses Wine-Präfix.\r"
                              "Bitte speichern Sie gleich noch einmal."),
               MsgInfo);
        return false;
    }
    if (start != SaveTransaction::Start::Ready) return false;
    try {
        write(save.Files());
    } catch (...) {
        // What was prepared before the error is saved, as it would be without the transaction.
        ReportCommit(save.Commit(ask), save.Recovery());
        throw;
    }
    const SaveTransaction::Result result = save.Commit(ask);
    ReportCommit(result, save.Recovery());
    return result.Outcome == SaveTransaction::Result::Saved;
}
