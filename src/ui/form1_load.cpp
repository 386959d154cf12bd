// Load sequence and the commands that act on everything at once.
#include "ui/form1.h"

#include "platform/atomicfile.h"
#include "platform/devenv.h"
#include "profiles/profiles.h"
#include "registry/regbindings.h"
#include "tools/tools.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSignalBlocker>

namespace {
// The build stamp of the caption: 2004-06-17 15:18.
const double kBuildStamp = 38155.6378927894;
} // namespace

void TForm1::FormActivate() {
    // Later activations (Reload) ask over the window's own X connection.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const bool devEnv = m_devEnvAtStart.valid() ? m_devEnvAtStart.get()
                        : x11                   ? IsDevEnvRunning(x11->connection())
                                                : IsDevEnvRunning(m_display);
    cb_GameSpeed->setVisible(devEnv);
    edAnSpd->setVisible(devEnv);

    // A save that a crash interrupted is carried out before anything is read.
    FinishInterruptedSaves();
    pc->setVisible(false);
    btCreateReg->setVisible(false);
    pc->setCurrentWidget(ts_Quelvaris);
    QCoreApplication::processEvents();

    if (ReadRegData()) {
        setWindowTitle(QStringLiteral("Quelvaris-Config [") +
                       SafeFormatDateTime(QStringLiteral("YYMMDD.HHNN"), kBuildStamp) + u']');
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
    ReplacementSet save;
    auto commit = [&save] {
        if (!save.Commit())
            MsgBox(QStringLiteral("Speichern"), QStringLiteral("Speichern war nicht erfolgreich..."),
                   MsgInfo);
    };
    SaveGameOptions();
    try {
        SaveProfiles();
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
    for (const OptionSwitch& row : OptionSwitches())
        (this->*row.Box)->setCheckState(row.Default == 1 ? Qt::Checked : Qt::Unchecked);
    tb_GameSpeed->setValue(1);
    bt_MenuAnimationSpeedFactor->setValue(1);
}
