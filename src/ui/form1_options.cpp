// The game options file, the speed settings and the language and resolution catalogue.
#include "gamefiles/gamefiles.h"
#include "registry/gamepaths.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "ui/form1.h"
#include "winapi/exception.h"
#include "winapi/findfile.h"
#include "winapi/textlist.h"

#include "ui/makecontrols.h"
#include "ui/ticklabels.h"
#include <QSignalBlocker>

// Moves the settings of the first page between the options file, the registry values in RegData
// and the controls. One switch table drives building, loading and saving, so a new row reaches all
// three. FillCatalogueLists has to come before LoadGameOptions, as in FormActivate: it empties the
// resolution list in which the load then selects or adds the stored entry. The speeds are saved
// from the text fields, which the sliders keep up to date, and the resolution from Resolution
// rather than from its box.
const QList<TForm1::OptionSwitch>& TForm1::OptionSwitches() {
    static const QList<OptionSwitch> rows{
        {&TForm1::cb_MainMenu,
         "cb_MainMenu",
         {16, 48, 81, 17},
         "Hauptmenü",
         "(Standard = Aktiviert)",
         "Game",
         1,
         false},
        {&TForm1::cb_StartSplash,
         "cb_StartSplash",
         {16, 80, 97, 17},
         "Intro anzeigen",
         "Wenn aktiviert, werden die Einleitungs-Videos angezeigt\r(Standard = Aktiviert)",
         "Game",
         1,
         false},
        {&TForm1::cb_MissionEdit,
         "cb_MissionEdit",
         {16, 112, 97, 17},
         "Missions-Editor",
         "Öffnet Quelvaris mit dem Dialog \"Datei öffnen\" und lädt eine Mission \rzum bearbeiten...\r"
         "VORSICHT MIT DIESER OPTION!!\r(Standard = deaktiviert)",
         "Game",
         0,
         false},
        {&TForm1::cb_CameraRestriction,
         "cb_CameraRestriction",
         {16, 144, 137, 17},
         "Zoom-Einschränkung",
         "(Standard = Aktiviert)",
         "Game",
         1,
         false},
        {&TForm1::cb_ControlFpEnable,
         "cb_ControlFpEnable",
         {16, 176, 129, 17},
         "ControlFp einschalten",
         "(Standard = deaktiviert)",
         "Game",
         0,
         false},
        {&TForm1::cb_SightMapEnable,
         "cb_SightMapEnable",
         {16, 208, 129, 17},
         "SightMap einschalten",
         "(Standard = deaktiviert)",
         "Game",
         0,
         false},
        {&TForm1::cb_FullScreen,
         "cb_FullScreen",
         {16, 240, 73, 17},
         "FullScreen",
         "(Standard = Aktiviert)",
         "Graphics",
         1,
         false},
        {&TForm1::cb_EnableReplay,
         "cb_EnableReplay",
         {16, 272, 145, 17},
         "Wiederholung einschalten",
         "Menüpunkt \"Wiederholung\"\r(Standard = Aktiviert)",
         "Game",
         1,
         true},
    };
    return rows;
}

// Built once from OptionSwitches() in the same order. The load relies on this: stored.Switches[i]
// goes to the box of row i.
const QList<OptionSwitchKey>& TForm1::OptionSwitchKeys() {
    static const QList<OptionSwitchKey> keys = [] {
        QList<OptionSwitchKey> list;
        for (const OptionSwitch& row : OptionSwitches())
            list << OptionSwitchKey{CheckBoxKey(QLatin1String(row.Name)), QLatin1String(row.Section),
                                    row.Default};
        return list;
    }();
    return keys;
}

// A stored 2, for example, shows as grayed, and saving the box untouched turns it into 0.
void TForm1::LoadCheckBox(TCheckBox* box, int value) {
    box->setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

// False means that no control was changed; FormActivate then keeps the pages hidden and btOk
// disabled.
bool TForm1::LoadGameOptions() {
    const QString path = OptionsFilePath();
    if (!OptionsFileFound(path)) return false;
    GameOptionsValues stored;
    // The whole file is read into `stored` before the first control is set, so a failed read can't
    // leave the page half loaded.
    try {
        stored = ReadGameOptions(path, OptionSwitchKeys());
    } catch (const Exception&) {
        ReportUnreadableIni(path);
        return false;
    }
    const QList<OptionSwitch>& rows = OptionSwitches();
    for (qsizetype i = 0; i < rows.size(); ++i)
        LoadCheckBox(this->*rows[i].Box, stored.Switches[i]);

    // The text has to be in the field first, because CheckGameSpeedSlider reads it from there.
    cb_GameSpeed->setText(stored.GameSpeed);
    CheckGameSpeedSlider();
    edAnSpd->setText(stored.AniSpeed);
    // The argument is a copy of the stored text, taken before AniWertToArrayWert overwrites the
    // field.
    bt_MenuAnimationSpeedFactor->setValue(AniWertToArrayWert(edAnSpd->text()));

    Resolution.X = stored.ScreenX;
    Resolution.Y = stored.ScreenY;
    Resolution.Text = Resolution.X + u'x' + Resolution.Y;
    // Adding or selecting an entry here is no choice of the user's and must not reach
    // cb_ResolutionChange.
    const QSignalBlocker block(cb_Resolution);
    int found = -1;
    for (int i = 0; i < cb_Resolution->count() && found < 0; ++i)
        if (cb_Resolution->itemText(i).compare(Resolution.Text, Qt::CaseInsensitive) == 0) found = i;
    // A stored size that the catalogue lacks gets an entry of its own, so the box still shows what
    // the file holds. With "1024" and "768" the text sought is "1024x768", and an entry "1024X768"
    // would match it too.
    if (found < 0) {
        cb_Resolution->addItem(Resolution.Text);
        found = cb_Resolution->count() - 1;
    }
    cb_Resolution->setCurrentIndex(found);
    return true;
}

bool TForm1::SaveGameOptions(ReplacementSet* save) {
    const QString path = OptionsFilePath();
    if (!OptionsFileFound(path)) return false;
    QList<bool> checked;
    // The states are collected in table order, to go beside OptionSwitchKeys() in the call below.
    for (const OptionSwitch& row : OptionSwitches())
        checked << ((this->*row.Box)->checkState() == Qt::Checked); // a grayed box is saved as "0"
    bool ok = true;
    try {
        WriteGameOptions(path, OptionSwitchKeys(), checked, cb_GameSpeed->text(), edAnSpd->text(), Resolution,
                         save);
    } catch (const Exception&) {
        MsgBox(QStringLiteral("Hinweis"), QStringLiteral("Konnte Ini-Datei nicht schreiben:\rDatei: ") + path,
               MsgInfo);
        ok = false;
    }
    // The registry values follow only if the options file went through. After a failed file the
    // user sees two boxes: the one naming the file, then the general one.
    if (ok) ok = WriteRegValues({&RegData.Locale, &RegData.InstallPath, &RegData.ProfileName}, save);
    if (!ok) {
        MsgBox(QStringLiteral("Speichern"), QStringLiteral("Speichern war nicht erfolgreich..."), MsgInfo);
        return false;
    }
    return true;
}

// The box is editable, so the text can be half typed; AcceptResolutionText gets it together with
// the Resolution that a save writes.
void TForm1::cb_ResolutionChange() {
    AcceptResolutionText(cb_Resolution->currentText(), Resolution);
}

// Goes from text to number to slider position and back to text. The slider holds its value within
// 0 to 2, so the field ends up with the text of a position the slider can really show.
void TForm1::CheckGameSpeedSlider() {
    const double v = ReadGameNumber(cb_GameSpeed->text(), QStringLiteral("CheckGameSpeedSlider"));
    tb_GameSpeed->setValue(GameSpeedPosition(v));
    cb_GameSpeed->setText(GameSpeedText(tb_GameSpeed->value()));
}

int TForm1::AniWertToArrayWert(const QString& text) {
    const int position = AniSpeedPosition(ReadGameNumber(text, QStringLiteral("AniWertToArrayWert")));
    // Rewrites the field from the slider's present position, not from the one just computed. If
    // the caller's setValue then changes nothing, the slider sends no change signal, and this call
    // has already replaced the stored text with the standard one.
    ShowAniSpeed();
    return position;
}

void TForm1::ShowAniSpeed() {
    edAnSpd->setText(AniSpeedText(bt_MenuAnimationSpeedFactor->value()));
}

void TForm1::tb_GameSpeedChange() {
    const QString text = GameSpeedText(tb_GameSpeed->value());
    // For a position without a text the field keeps its last value, which is also what a save
    // would write.
    if (!text.isEmpty()) cb_GameSpeed->setText(text);
}

void TForm1::bt_MenuAnimationSpeedFactorChange() {
    ShowAniSpeed();
}

// False means that the catalogue could not be read, which leaves both lists as they were, or that
// no language folder was found; by then the resolutions are already filled.
bool TForm1::FillCatalogueLists() {
    if (!ReadConfigIni()) return false;
    {
        const QSignalBlocker block(cb_Resolution);
        cb_Resolution->clear();
        cb_Resolution->addItems(SplitCommaText(ResolutionList));
    }
    const QString pattern = LanguageDirsPattern(LocDir);
    // Filling an empty combo box selects its first entry. Unblocked, that would run cbLangChange
    // and overwrite RegData.Locale.Value before the loop below looks for it.
    const QSignalBlocker block(cbLang);
    cbLang->clear();
    QStringList names;
    for (const FindEntry& e : FindFiles(pattern, faDirectory))
        AddLanguageDir(names, e.Name, e.Attr);
    SortTextList(names);
    cbLang->addItems(names);
    // Drops the automatic selection, so a locale without a folder shows as no choice instead of as
    // the first language.
    cbLang->setCurrentIndex(-1);
    if (cbLang->count() == 0) return false;
    for (int i = 0; i < cbLang->count(); ++i) {
        if (cbLang->itemText(i).compare(RegData.Locale.Value, Qt::CaseInsensitive) == 0) {
            cbLang->setCurrentIndex(i);
            break;
        }
    }
    return true;
}

void TForm1::cbLangChange() {
    // With nothing selected the text is empty and would wipe the stored locale. The new value
    // stays in memory until SaveGameOptions writes it.
    if (cbLang->currentIndex() >= 0) RegData.Locale.Value = cbLang->currentText();
}

void TForm1::BuildOptionsPage() {
    // "Allgemein"
    QWidget* q = ts_Quelvaris;
    Label2 = MakeLabel(q, "Label2", 16, 12, 43, 13, QStringLiteral("Sprache:"));
    cbLang = Make<QComboBox>(q, "cbLang", 64, 8, 113, 21);
    cbLang->setMaxVisibleItems(20);
    Label15 = MakeLabel(q, "Label15", 224, 12, 50, 13, QStringLiteral("Auflösung:"));
    cb_Resolution = Make<QComboBox>(q, "cb_Resolution", 312, 8, 105, 21);
    cb_Resolution->setEditable(true);
    // Pressing Enter on a typed size would otherwise add it to the list.
    cb_Resolution->setInsertPolicy(QComboBox::NoInsert);
    cb_Resolution->setMaxVisibleItems(10);
    // Fills the TForm1 member that each row points to; loading, saving and "Standard" go through
    // these pointers without a null check, so they need the page built.
    for (const OptionSwitch& row : OptionSwitches())
        this->*row.Box =
            MakeCheck(q, row.Name, row.Place, QString::fromUtf8(row.Text), QString::fromUtf8(row.Tip));
    sbMissionEditHelp = Make<TSpeedButton>(q, "sbMissionEditHelp", 117, 110, 23, 22);
    Label3 = MakeLabel(q, "Label3", 224, 64, 62, 13, QStringLiteral("GameSpeed:"));
    cb_GameSpeed = Make<QLineEdit>(q, "cb_GameSpeed", 224, 80, 57, 21);
    ReadOnlyField(cb_GameSpeed);
    // The field only displays the speed; the slider beside it is the control to reach by keyboard.
    cb_GameSpeed->setFocusPolicy(Qt::NoFocus);
    pnl_GameSpeed = Make<QFrame>(q, "pnl_GameSpeed", 312, 56, 57, 57);
    RaisedPanel(pnl_GameSpeed);
    tb_GameSpeed = Make<TTrackBar>(pnl_GameSpeed, "tb_GameSpeed", 1, 2, 24, 52);
    tb_GameSpeed->setOrientation(Qt::Vertical);
    tb_GameSpeed->setInvertedAppearance(true); // position 0 at the top
    // Turns the keys and the wheel round as well, so that Up still moves the handle up although
    // the value falls.
    tb_GameSpeed->setInvertedControls(true);
    // Positions 0, 1 and 2 stand beside 50%, 100% and 200%; the starting value 1 is thus 100%, the
    // same that "Standard" sets.
    tb_GameSpeed->setRange(0, 2);
    tb_GameSpeed->setSingleStep(1);
    tb_GameSpeed->setPageStep(1);
    tb_GameSpeed->setTickPosition(QSlider::TicksRight);
    tb_GameSpeed->setTickInterval(1);
    tb_GameSpeed->setValue(1);
    Label4 = MakeLabel(pnl_GameSpeed, "Label4", 25, 5, 30, 13, QStringLiteral("50%"));
    Label5 = MakeLabel(pnl_GameSpeed, "Label5", 25, 21, 30, 13, QStringLiteral("100%"));
    Label6 = MakeLabel(pnl_GameSpeed, "Label6", 25, 37, 30, 13, QStringLiteral("200%"));
    for (QLabel* l : {Label4, Label5, Label6}) {
        l->setIndent(2); // a gap between the slider's tick marks and the text
        FitToText(l);
    }
    // Comes after the range, the ticks and the label sizes are set; the labels are passed in the
    // order of the positions, top to bottom.
    PlaceTickLabels(tb_GameSpeed, {Label4, Label5, Label6}, pnl_GameSpeed, kTickGap, kFrameGap);
    Label7 = MakeLabel(q, "Label7", 224, 128, 79, 13, QStringLiteral("Menü-Animation:"));
    edAnSpd = Make<QLineEdit>(q, "edAnSpd", 224, 141, 49, 21);
    ReadOnlyField(edAnSpd);
    edAnSpd->setFocusPolicy(Qt::NoFocus);
    pnl_MenuAnimation = Make<QFrame>(q, "pnl_MenuAnimation", 312, 128, 148, 42);
    RaisedPanel(pnl_MenuAnimation);
    bt_MenuAnimationSpeedFactor =
        Make<TTrackBar>(pnl_MenuAnimation, "bt_MenuAnimationSpeedFactor", 2, 2, 143, 25);
    bt_MenuAnimationSpeedFactor->setOrientation(Qt::Horizontal);
    // Seven positions, of which only the two ends carry a label; the starting value 1 is one step
    // from the slow end.
    bt_MenuAnimationSpeedFactor->setRange(0, 6);
    bt_MenuAnimationSpeedFactor->setSingleStep(1);
    bt_MenuAnimationSpeedFactor->setPageStep(1);
    bt_MenuAnimationSpeedFactor->setTickPosition(QSlider::TicksBelow);
    bt_MenuAnimationSpeedFactor->setTickInterval(1);
    bt_MenuAnimationSpeedFactor->setValue(1);
    Label8 = MakeLabel(pnl_MenuAnimation, "Label8", 7, 26, 45, 13, QStringLiteral("Langsam"));
    Label9 = MakeLabel(pnl_MenuAnimation, "Label9", 106, 26, 40, 13, QStringLiteral("Schnell"));
    FitToText(Label8);
    FitToText(Label9);
    PlaceTickLabels(bt_MenuAnimationSpeedFactor, {Label8, Label9}, pnl_MenuAnimation, kTickGap, kFrameGap);
}
