// The registry structure setup and the change of the game's directory.
#include "registry/regbindings.h"
#include "registry/regsetup.h"
#include "tools/tools.h"
#include "ui/form1.h"
#include "winapi/wineprefix.h"

#include <QFileInfo>

void TForm1::btCreateRegClick() {
    if (MsgBox(QStringLiteral("Struktur anlegen"),
               QStringLiteral(
                   "Sollen die Standard-Einträge in die Registry geschreiben werden?\rVorhandene Einträge "
                   "werden dabei nicht verändert."),
               MsgYesNo) == IdYes)
        CreateRegStructure();
}

void TForm1::CreateRegStructure() {
    // The hives prepared with every entry, replaced together; then the report.
    std::optional<RegStructureRun> run;
    if (RunSave(QStringLiteral("Struktur anlegen"), InstallDir(),
                [&run](ReplacementSet& save) { run = PrepareRegStructure(&save); }))
        ReportRegStructure(*run);
}

void TForm1::sbDirClick() {
    // Without a game folder the dialog starts at drive C of the prefix, where games live.
    fd->Directory = WinToHostPath(edDir->text()).value_or(WinePrefix() + QStringLiteral("/drive_c"));
    const auto chosen = fd->Execute(this);
    if (!chosen || !QFileInfo(*chosen).isDir()) return;
    // The game runs under Wine: it gets the folder as Wine sees it. A folder that no drive
    // of the prefix reaches is no folder the game could use.
    const auto folder = HostToWinPath(*chosen);
    if (!folder) return;
    edDir->setText(*folder);
    if (MsgBox(QStringLiteral("Verzeichniswechsel"),
               QStringLiteral("Soll das Verzeichnis eingetragen werden?\r") + *folder, MsgYesNo) != IdYes)
        return;
    WriteGameDir();
    FormActivate();
}

void TForm1::WriteGameDir() {
    // The four values in one replacement of the hive.
    RunSave(QStringLiteral("Verzeichniswechsel"), InstallDir(),
            [this](ReplacementSet& save) { ::WriteGameDir(edDir->text(), &save); });
}
