/*
 * Builds the mission catalogue's texts and carries the players' progress between the profile
 * folders' data files and the global table Profiles. ReadProfiles empties and refills the table,
 * setting the loaded and the current number alike; SaveProfiles writes the named entries where the
 * two differ by then. It leaves LoadedNumber as it was, so a second save still compares with the
 * number from the load.
 */
#include "profiles/profiles.h"

#include "profiles/logging.h"
#include "registry/gamepaths.h"
#include "tools/tools.h"
#include "winapi/findfile.h"
#include "winapi/inifile.h"
#include "winapi/textlist.h"

#include <limits>

std::array<ProfileType, kProfileCount> Profiles;

void ResetProfiles() {
    Profiles.fill(ProfileType{});
}

QString MissionDisplayName(const QString& fileName) {
    QString name = fileName;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    const QString firstTwo = name.left(2);
    // "00" needs its own test because its number is 0. "07Harbor.spg" becomes "07 - Harbor", while
    // "07.spg", with nothing after the number, becomes "07 - ".
    if (TextToInt(firstTwo) > 0 || firstTwo == QStringLiteral("00")) {
        if (name.size() < 3)
            name += QStringLiteral(" - ");
        else
            name.insert(2, QStringLiteral(" - "));
    }
    return name;
}

void OrderMissionCatalogue(QStringList& items) {
    SortTextList(items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].compare(QStringLiteral("Tutorial"), Qt::CaseInsensitive) == 0) {
            items.move(i, 0);
            break;
        }
    }
}

bool IsProfileFolder(const QString& name, quint32 attr) {
    // The attribute word is compared as a whole, so a folder with a further bit set, such as
    // hidden, is not taken.
    return attr == faDirectory && name != QStringLiteral(".") && name != QStringLiteral("..");
}

qint32 ProfileNumber(const QString& stored) {
    const qint32 n = TextToInt(stored);
    // The one number whose absolute value has no 32-bit form stays the largest one.
    return n == std::numeric_limits<qint32>::min() ? std::numeric_limits<qint32>::max() : qAbs(n);
}

int ProfileSlot(int n) {
    return qMin(n, kProfileCount - 1);
}

int ReadProfiles() {
    ResetProfiles();
    int found = 0;
    for (const FindEntry& e : FindFiles(SavesFolder() + QStringLiteral("*.*"), faDirectory)) {
        if (!IsProfileFolder(e.Name, e.Attr)) {
            if (e.Name != QStringLiteral(".") && e.Name != QStringLiteral(".."))
                qCInfo(lcProfiles).noquote() << "passed over" << e.Name << "- not a profile folder";
            continue;
        }
        ProfileType& p = Profiles[ProfileSlot(found++)];
        p.Directory = e.Name;
        const QString data = ProfileDataPath(e.Name);
        if (data.isEmpty()) {
            // Its slot stays taken, as in the game's list; its data is not read.
            qCWarning(lcProfiles).noquote()
                << "profile folder" << e.Name << "- its name leads out of its folder";
            continue;
        }
        QString number;
        GetFromIni(data, QStringLiteral("General"), QStringLiteral("name"), QStringLiteral("Name?"), p.Name);
        GetFromIni(data, QStringLiteral("General"), QStringLiteral("lastMissionNumber"), QStringLiteral("0"),
                   number);
        // A stored -5 loads as 5 in both numbers, so the file keeps its -5 until the current
        // number changes.
        p.LoadedNumber = p.CurrentNumber = ProfileNumber(number);
    }
    // The count runs on past the table's end: 60 profile folders still give 51 used entries.
    return qMin(found, kProfileCount);
}

bool HasName(const ProfileType& p) {
    return !TrimText(p.Name).isEmpty();
}

bool GetFromIni(const QString& fileName, const QString& section, const QString& key,
                const QString& defaultValue, QString& value) {
    // Cleared before the file check, so a missing file leaves the value empty and not at the
    // default. ReadProfiles ignores the result and relies on this: such a profile stays nameless
    // and saving passes over it.
    value.clear();
    if (!FileExists(fileName)) {
        MsgBox(QStringLiteral("GetFromIni()"), QStringLiteral("Ini-Datei nicht vorhanden:\r") + fileName,
               MsgError);
        return false;
    }
    IniFile ini(fileName);
    value = ini.ReadString(section, key, defaultValue);
    return true;
}

void SaveProfiles(ReplacementSet* save) {
    // Walks the whole table, unused entries included; ResetProfiles left those without a name, so
    // the first check drops them.
    for (const ProfileType& p : Profiles) {
        // An entry without a name (a folder without data file, or "name=" left empty) is passed
        // over; the profiles after it are still saved.
        if (!HasName(p)) continue;
        if (p.LoadedNumber == p.CurrentNumber) continue;
        const QString path = ProfileDataPath(p.Directory);
        if (path.isEmpty()) continue;
        qCInfo(lcProfiles).noquote() << "profile" << p.Directory << "lastMissionNumber" << p.LoadedNumber
                                     << "->" << p.CurrentNumber;
        IniFile ini(path, IniFile::Immediate, save);
        ini.WriteInteger(QStringLiteral("General"), QStringLiteral("lastMissionNumber"), p.CurrentNumber);
    }
}
