// Load sequence and the commands that act on everything at once.
#include "ui/form1.h"

#include "os/filename.h"
#include "profiles/profiles.h"
#include "registry/regbindings.h"
#include "save/prefixlock.h"
#include "save/replacementset.h"
#include "tools/tools.h"
#include "winapi/devenv.h"
#include "winapi/wineprefix.h"
#include "wine/hiverecovery.h"
#include "wine/wineprocesses.h"
#include "wine/winregistry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <functional>

namespace {
// The build stamp of the caption: 2004-06-17 15:18.
const double kBuildStamp = 38155.6378927894;

// What a save of the open prefix may write: the prefix and the game folder (which may lie
// outside it), the latter as the prefix's registry names it.
SaveScope CurrentSaveScope(const std::optional<QString>& gameDir) {
    SaveScope scope{WinePrefix(), {}};
    if (gameDir)
        if (const auto host = WinToHostPath(*gameDir)) scope.Roots << *host;
    return scope;
}

// A save that a crash interrupted is carried out; what it could not do, the player hears.
// `gameDir` gives the game folder the save may have written (read only when a save waits).
void FinishInterruptedSave(const std::function<std::optional<QString>()>& gameDir) {
    if (!SaveRecordsWaiting()) return;
    const RecoveryReport report = FinishInterruptedSaves(CurrentSaveScope(gameDir()), WineRecoveryHooks());
    if (report.WineRunning)
        MsgBox(QStringLiteral("Speichern"), WineRunningAtLoadText(RunningWinePrograms()), MsgError);
    if (!report.NotApplied.isEmpty()) {
        QStringList files;
        for (const QString& f : report.NotApplied)
            files << ReadableFileName(f);
        MsgBox(
            QStringLiteral("Speichern"),
            QStringLiteral("Ein unterbrochenes Speichern wurde nachgeholt, aber diese Dateien hat inzwischen "
                           "ein anderes Programm geändert. Sie behalten dessen Stand; was das unterbrochene "
                           "Speichern darin ändern sollte, fehlt:\r") +
                files.join(u'\r'),
            MsgInfo);
    }
}
} // namespace

void TForm1::FormActivate() {
    // Before anything is read, with the game folder as the prefix's registry names it.
    FinishInterruptedSave([] { return ReadMachineString(WinePrefix(), kGameMachineKey, kInstallPathName); });
    pc->setVisible(false);
    btCreateReg->setVisible(false);
    if (m_pagesBuilt) pc->setCurrentWidget(ts_Quelvaris);
    QCoreApplication::processEvents();

    const bool read = ReadRegData();
    if (read)
        setWindowTitle(QStringLiteral("Quelvaris-Config [") +
                       SafeFormatDateTime(QStringLiteral("YYMMDD.HHNN"), kBuildStamp) + u']');
    // The pages, hidden until the options are loaded, are built by the first load once the
    // caption shows that the registry was read. The speed fields on the first page get their
    // visibility here: no page is shown before this point. The first load's look for the
    // development environment runs on a thread of its own meanwhile.
    std::future<bool> devEnvLookup = StartDevEnvLookup();
    BuildPages();
    const bool devEnv = devEnvLookup.get();
    cb_GameSpeed->setVisible(devEnv);
    edAnSpd->setVisible(devEnv);
    if (read) {
        edDir->setText(InstallDir());
        FillCatalogueLists();
        FillMissionList();
        pc->setVisible(LoadGameOptions());
        pc->setTabVisible(pc->indexOf(ts_Control), GetKeys());
        LoadProfiles();
    } else {
        btCreateReg->setVisible(true);
    }
    btOk->setEnabled(pc->isVisible());
    btQuelStd->setEnabled(pc->isVisible());
}

void TForm1::btClick(QPushButton* sender) {
    if (sender != btOk) {
        close();
        return;
    }
    // One editor saves a prefix at a time: two saves at once would mix their files.
    const auto lock = PrefixSaveLock::Acquire(WinePrefix(), 3000);
    if (!lock) {
        MsgBox(QStringLiteral("Speichern"),
               QStringLiteral("Ein anderes Quelvaris-Config speichert gerade in dieses Wine-Präfix.\r"
                              "Bitte speichern Sie gleich noch einmal."),
               MsgInfo);
        return;
    }
    // A save of another editor cut off before this one is finished first, so that this save,
    // prepared afterwards, replaces a whole set and is the last word.
    FinishInterruptedSave([] { return std::optional(InstallDir()); });
    // Every file of the save is prepared first and replaced together at the end, so that a
    // crash never leaves one file from this save and another from the last.
    ReplacementSet save(CurrentSaveScope(InstallDir()));
    auto commit = [&save] {
        if (save.Commit()) return;
        MsgBox(QStringLiteral("Speichern"),
               save.RenamesLeft()
                   ? QStringLiteral("Speichern war nicht erfolgreich...\rNicht alle Dateien konnten "
                                    "ersetzt werden; der Rest wird beim nächsten Start nachgeholt.")
                   : QStringLiteral("Speichern war nicht erfolgreich..."),
               MsgInfo);
    };
    SaveGameOptions(&save);
    try {
        SaveProfiles(&save);
    } catch (...) {
        commit(); // the profiles before the refused one are saved, as without the set
        throw;
    }
    commit();
}

void TForm1::btReloadClick() {
    if (MsgBox(QStringLiteral("Reload"),
               QStringLiteral(
                   "Achtung! ALLE veränderten Einstellungen werden verworfen und neu eingelesen. Weiter?"),
               MsgYesNo) == IdYes)
        FormActivate();
}

void TForm1::btQuelStdClick() {
    if (MsgBox(QStringLiteral("Standard"),
               QStringLiteral(
                   "Achtung! ALLE veränderten Einstellungen werden verworfen und Standard-Werte gesetzt. "
                   "\r(betrifft nur Register Allgemein)\rWeiter?"),
               MsgYesNo) != IdYes)
        return;
    BuildPages(); // clicked before the first load built them
    for (const OptionSwitch& row : OptionSwitches())
        (this->*row.Box)->setCheckState(row.Default == 1 ? Qt::Checked : Qt::Unchecked);
    tb_GameSpeed->setValue(1);
    bt_MenuAnimationSpeedFactor->setValue(1);
}
