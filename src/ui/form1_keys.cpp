// The key-binding viewer.
#include "keys/keys.h"
#include "registry/gamepaths.h"
#include "tools/tools.h"
#include "ui/form1.h"
#include "ui/makecontrols.h"
#include "winapi/findfile.h"
#include "winapi/inifile.h"

// Fills the key-binding viewer from the game's controls INI file. GetKeys finds that file from the
// folder in edDir, keeps its path in ControlsIniPath and its "key" section in KeyNameList, and
// lists the sections. ShowKeys uses both when it shows the selected section, so GetKeys has to run
// first. FormActivate shows the viewer's tab only if GetKeys succeeded.
bool TForm1::GetKeys() {
    KeyNameList.clear();
    SectionList.clear();
    lbKeys->clear();
    ControlsIniPath = ControlsIniPathIn(edDir->text());
    if (!FileExists(ControlsIniPath)) {
        MsgBox(QStringLiteral("GetKeys"), QStringLiteral("Ini-Datei nicht vorhanden:\r") + ControlsIniPath,
               MsgError);
        return false;
    }
    {
        IniFile ini(ControlsIniPath);
        ini.ReadSections(SectionList);
        SectionList = BindingSections(SectionList);
        ini.ReadSectionValues(QStringLiteral("key"), KeyNameList);
    }
    lb->clear();
    lb->addItems(SectionList);
    lb->setCurrentRow(-1);
    return true;
}

void TForm1::ShowKeys() {
    lbKeys->clear();
    if (!lb->currentItem() || lb->currentRow() < 0) return;
    const QString section = TrimText(lb->currentItem()->text());
    // The path dates from the last GetKeys, and the file may have gone since then.
    if (!FileExists(ControlsIniPath)) {
        MsgBox(QStringLiteral("ShowKeys"), QStringLiteral("Ini-Datei nicht vorhanden:\r") + ControlsIniPath,
               MsgError);
        return;
    }
    IniFile ini(ControlsIniPath);
    QStringList lines;
    ini.ReadSectionValues(section, lines);
    QStringList declarations;
    const bool main = IsMainSection(section);
    // Other sections pass BindingLines an empty declaration list.
    if (main) ini.ReadSectionValues(QStringLiteral("declaration"), declarations);
    lbKeys->addItems(BindingLines(lines, KeyNameList, main, declarations));
}

void TForm1::lbClick() {
    ShowKeys();
}

void TForm1::BuildKeysPage() {
    // "Steuerung (nur Info)"
    QWidget* c = ts_Control;
    Label11 = MakeLabel(c, "Label11", 8, 8, 39, 13, QStringLiteral("Bereich:"));
    lb = Make<TListBox>(c, "lb", 8, 24, 145, 268);
    Label12 = MakeLabel(c, "Label12", 168, 8, 36, 13, QStringLiteral("Tasten:"));
    lbKeys = Make<TListBox>(c, "lbKeys", 168, 24, 317, 268);
}
