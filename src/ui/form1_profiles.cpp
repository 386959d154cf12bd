// The mission catalogue and the players' profiles.
#include "profiles/profiles.h"
#include "registry/gamepaths.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "ui/form1.h"
#include "winapi/findfile.h"

#include "ui/makecontrols.h"
#include <QSignalBlocker>

// Empties the list before reading the folder, so that ShowProfileProgress finds no missions and
// disables the mission controls. They stay disabled, with no line selected, until
// ShowProfileProgress runs again on the refilled list.
void TForm1::FillMissionList() {
    {
        const QSignalBlocker block(cb_LastMission);
        cb_LastMission->clear();
    }
    ShowProfileProgress();
    QStringList items;
    for (const FindEntry& e : FindFiles(MissionFilesPattern(), faReadOnly | faHidden | faSysFile | faArchive))
        items << MissionDisplayName(e.Name);
    OrderMissionCatalogue(items);
    // addItems on an empty combo box selects its first line. If that signal reached
    // cb_LastMissionChange, an editable profile would be set back to mission 1.
    const QSignalBlocker block(cb_LastMission);
    cb_LastMission->addItems(items);
    cb_LastMission->setCurrentIndex(-1);
    cb_LastMission->setMaxVisibleItems(int(items.size()));
}

int TForm1::SelectedProfile() const {
    // The list is filled in table order, so line i is entry i. Looking the entry up by its
    // name would pick the first of two profiles with the same name.
    const int row = lb_Profil->currentRow();
    return row >= 0 && row < kProfileCount ? row : -1;
}

bool TForm1::ProfileShown() const {
    return lb_Profil->currentRow() >= 0 && cb_LastMission->count() > 0;
}

bool TForm1::ProfileEditable() const {
    // Saving passes over nameless entries, so their number is shown but cannot be changed.
    const int profile = SelectedProfile();
    return ProfileShown() && profile >= 0 && HasName(Profiles[profile]);
}

void TForm1::LoadProfiles() {
    lb_Profil->clear();
    {
        const QSignalBlocker block(cb_LastMission);
        cb_LastMission->setCurrentIndex(-1);
    }
    ShowProfileProgress();
    const int count = ReadProfiles();
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << Profiles[i].Name;
    // Nameless entries get a line too, in table order: SelectedProfile takes the row as the table
    // index, so filtering or sorting here would make edits hit another profile.
    lb_Profil->addItems(names);
    lb_Profil->setCurrentRow(-1);
    // Filling the box selects its first line; through cb_ProfilChange that would overwrite the
    // stored name before the loop below has looked for it.
    const QSignalBlocker block(cb_Profil);
    cb_Profil->clear();
    cb_Profil->addItems(names);
    cb_Profil->setCurrentIndex(-1);
    if (!TrimText(RegData.ProfileName.Value).isEmpty()) {
        for (int i = 0; i < cb_Profil->count(); ++i) {
            // The first match wins. Without a match the box stays unselected and the stored name
            // is kept.
            if (cb_Profil->itemText(i).compare(RegData.ProfileName.Value, Qt::CaseInsensitive) == 0) {
                cb_Profil->setCurrentIndex(i);
                break;
            }
        }
    }
}

void TForm1::ColourLastMission() {
    // Starts from the window's palette, not the box's own, so that colours set by an earlier call
    // do not carry over.
    QPalette pal = palette();
    const QColor colour =
        cb_LastMission->isEnabled() ? pal.color(QPalette::Base) : pal.color(QPalette::Button);
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Button, colour);
    cb_LastMission->setPalette(pal);
}

void TForm1::ShowProfileProgress() {
    const bool available = ProfileEditable();
    sbAllMissions->setEnabled(available);
    cb_LastMission->setEnabled(available);
    ColourLastMission();
    if (!ProfileShown()) return;
    const int profile = SelectedProfile();
    if (profile < 0) return;
    // CurrentNumber counts from 1, the box from 0: with 20 missions, 5 selects index 4, 0 selects
    // index 0 and 99 selects index 19. Only the display is clamped; the stored number stays
    // unchanged.
    const qint64 n =
        qBound(qint64(0), qint64(Profiles[profile].CurrentNumber) - 1, qint64(cb_LastMission->count() - 1));
    const QSignalBlocker block(cb_LastMission);
    cb_LastMission->setCurrentIndex(int(n));
}

void TForm1::SetProfileProgress() {
    if (!ProfileEditable()) return;
    const int profile = SelectedProfile();
    if (profile < 0) return;
    const int index = cb_LastMission->currentIndex();
    // The reverse of ShowProfileProgress: index 4 is stored as 5, no selection as 1.
    Profiles[profile].CurrentNumber = index < 0 ? 1 : index + 1;
}

void TForm1::lb_ProfilClick() {
    ShowProfileProgress();
}

void TForm1::cb_LastMissionChange() {
    SetProfileProgress();
}

void TForm1::sbAllMissionsClick() {
    {
        // Blocked so that the number is stored once, by the call below. That call also stores it
        // when the last line was already selected and no change would be signalled.
        const QSignalBlocker block(cb_LastMission);
        cb_LastMission->setCurrentIndex(cb_LastMission->count() - 1);
    }
    SetProfileProgress();
}

void TForm1::cb_ProfilChange() {
    if (cb_Profil->currentIndex() >= 0) RegData.ProfileName.Value = cb_Profil->currentText();
}

// Has to run before the other methods of this page, which use these controls without a null check.
void TForm1::BuildProfilesPage() {
    // "Profile und Missionen"
    QWidget* m = ts_Mission;
    Label10 = MakeLabel(m, "Label10", 8, 12, 72, 13, QStringLiteral("Profil (gewählt):"));
    cb_Profil = Make<QComboBox>(m, "cb_Profil", 8, 32, 185, 21);
    cb_Profil->setMaxVisibleItems(20);
    cb_Profil->setToolTip(Tip(QStringLiteral("Voreingestellt beim Start")));
    Bevel1 = Make<QFrame>(m, "Bevel1", 4, 64, 193, 199);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Label13 = MakeLabel(m, "Label13", 8, 72, 26, 13, QStringLiteral("Profil:"));
    lb_Profil = Make<TListBox>(m, "lb_Profil", 8, 88, 185, 113);
    Label14 = MakeLabel(m, "Label14", 8, 216, 73, 13, QStringLiteral("Erfüllte Mission:"));
    cb_LastMission = Make<QComboBox>(m, "cb_LastMission", 8, 232, 161, 21);
    sbAllMissions = Make<TSpeedButton>(m, "sbAllMissions", 168, 232, 23, 22);
    sbAllMissions->setToolTip(Tip(QStringLiteral("Alle erfüllt")));
}
