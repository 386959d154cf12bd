#pragma once
// The mission catalogue and the players' profiles: the rules, free of any control.
#include <QString>
#include <QStringList>
#include <array>

class ReplacementSet;

// --- Mission catalogue -------------------------------------------------------------

// A mission file's catalogue text: the name without its extension, with " - " after a
// two-character mission number.
QString MissionDisplayName(const QString& fileName);
// Sorts the catalogue texts without regard to case in the user's collation and moves the
// first "Tutorial" (any case) to the top.
void OrderMissionCatalogue(QStringList& items);

// --- Profile progress --------------------------------------------------------------

struct ProfileType {
    QString Name;
    QString Directory;
    qint32 LoadedNumber = 0;
    qint32 CurrentNumber = 0;
};

constexpr int kProfileCount = 51;
extern std::array<ProfileType, kProfileCount> Profiles;
void ResetProfiles();

// A folder below the saves folder that holds a profile: a plain folder (attribute word
// exactly 0x10) whose name is a Windows file name (so not "." or "..").
bool IsProfileFolder(const QString& name, quint32 attr);
// The progress a stored lastMissionNumber gives: its number without sign.
qint32 ProfileNumber(const QString& stored);
// The table slot of the n-th profile folder (from 0): the folders past the table's end
// each overwrite its last entry.
int ProfileSlot(int n);
// Fills Profiles from the profile folders in the directory search's order, each from its
// data file; returns how many entries are used.
int ReadProfiles();

// Whether an entry has a name. Saving passes over nameless entries (a folder without data
// file, "name=" left empty), so the window does not let the player change them.
bool HasName(const ProfileType& p);

// Reads one value from an INI file that exists; reports a missing file in a box.
bool GetFromIni(const QString& fileName, const QString& section, const QString& key,
                const QString& defaultValue, QString& value);
// Writes the changed progress of every profile (in `save`, where given, when it commits); a
// refused write raises the INI layer's error, which ends the save at that profile.
void SaveProfiles(ReplacementSet* save = nullptr);
