// Load sequence and the commands that act on everything at once.
#include "ui/form1.h"

#include "profiles/profiles.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "winapi/devenv.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSignalBlocker>

namespace {
// The build stamp of the caption: 2004-06-17 15:18.
const double kBuildStamp = 38155.6378927894;

} // namespace

void TForm1::FormActivate() {
    FinishInterruptedSave();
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
    // Every file of the save is prepared first and replaced together at the end, so that a
    // crash never leaves one file from this save and another from the last.
    RunSave(QStringLiteral("Speichern"), InstallDir(), [this](ReplacementSet& save) {
        SaveGameOptions(&save);
        SaveProfiles(&save); // a refused profile leaves here: those before it are saved
    });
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
