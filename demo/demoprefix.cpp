/*
 * Builds a complete small Wine prefix on disk: drive links, two registry hives, and a game folder
 * with settings, missions and saved profiles. Texts are kept here as UTF-8 with plain line feeds;
 * Crlf turns them into the game's bytes, Hive builds the registry text, and Write puts either on
 * disk. WriteDemoPrefix makes the folders and links first and then chains the writes through one
 * flag, so its result tells whether all of them succeeded.
 */
#include "demoprefix.h"

#include "save/atomicfile.h"
#include "winapi/cp1252.h"
#include "wine/hivetext.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <unistd.h>

namespace {

const qint64 kStamp = 1797385621; // a fixed moment, so the demo is the same every time

// Game files are Windows-1252 with CRLF line ends.
QByteArray Crlf(const QByteArray& utf8) {
    // Encoding comes first, so "ü" is one byte in the file. The input must hold bare line feeds:
    // text passed through twice would end its lines in "\r\r\n".
    return EncodeCp1252(QString::fromUtf8(utf8)).replace("\n", "\r\n");
}

bool Write(const QString& path, const QByteArray& bytes) {
    // The result is not looked at; a folder that could not be made shows only in the result of the
    // write.
    QDir().mkpath(QFileInfo(path).path());
    return WriteFileAtomically(path, bytes);
}

QByteArray Hive(bool machine, const QList<std::pair<QString, QList<std::pair<QString, QString>>>>& keys) {
    HiveText hive(NewHiveHeader(machine, QStringLiteral("win64")));
    for (const auto& [path, values] : keys) {
        // Names the key without a value first, so that keys with an empty list, such as
        // System\Select, are passed to the hive too.
        hive.SetValue(path, std::nullopt, kStamp, 0);
        for (const auto& v : values)
            hive.SetValue(path, v, kStamp, 0);
    }
    return hive.Data();
}

const char* kOptions = R"(; Quelvaris - Einstellungen
[Game]
MainMenu=1
StartSplash=0
MissionEdit=0
CameraRestriction=1
ControlFpEnable=0
SightMapEnable=2
EnableReplay=1
GameSpeed=1.
Difficulty=2

[Graphics]
FullScreen=1
MenuAnimationSpeedFactor=0.8
ScreenSizeX=1024
ScreenSizeY=768
Gamma=1.0

[Sound]
MusicVolume=70
EffectVolume=85
)";

// In a raw string the backslash stands for itself, so LocDir gets a single one.
const char* kConfig = R"([Main]
LocDir=Resource\LocData
Resolutions=640x480,800x600,1024x768,1152x864,1280x1024,1600x1200
Version=1.00.000
)";

// The numbers in the lower sections refer to [key]: Jump=32 is "Leertaste". Not each has a name
// there (71, 82 and 220 do not), and Rotate is left empty.
const char* kControls = R"(; Tastenbelegung
[key]
8=Rücktaste
9=Tab
13=Eingabe
16=Umschalt
17=Strg
27=Esc
32=Leertaste
33=Bild auf
34=Bild ab
37=Pfeil links
38=Pfeil hoch
39=Pfeil rechts
40=Pfeil runter
45=Einfg
46=Entf
48=0
49=1
50=2
51=3
65=A
66=B
67=C
68=D
69=E
70=F
77=M
80=P
81=Q
83=S
87=W
112=F1
113=F2
114=F3
115=F4
116=F5
120=F9
123=F12

[declaration]
Jump=Springen
Fire=Feuern
Pause=Pause
Menu=Hauptmenü
QuickSave=Schnell speichern
QuickLoad=Schnell laden
Map=Karte
Help=Hilfe

[MAIN]
Jump=32
Fire=17
Pause=80
Menu=27
QuickSave=115
QuickLoad=120
Map=77
Help=112
Screenshot=123
Console=220

[Camera]
ScrollLeft=37
ScrollRight=39
ScrollUp=38
ScrollDown=40
ZoomIn=33
ZoomOut=34
Rotate=

[Building]
Build=66
Demolish=46
Repair=82

[Units]
SelectAll=65
Stop=83
Guard=71
Group1=49
Group2=50
Group3=51
)";

// The name must be UTF-8. The result is already encoded and goes to Write as it is. playTime
// follows from the mission: 4 gives 21600, 0 gives 0.
QByteArray Profile(const char* name, int mission, const char* created) {
    return Crlf(QByteArray("[General]\nname=") + name + "\nlastMissionNumber=" + QByteArray::number(mission) +
                "\ncreated=" + created + "\n\n[Stats]\nplayTime=" + QByteArray::number(mission * 5400) +
                "\n");
}

} // namespace

// Returns false at the first link or write that fails; what was made before that stays on disk.
bool WriteDemoPrefix(const QString& prefixDir) {
    QDir().mkpath(prefixDir + QStringLiteral("/dosdevices"));
    QDir().mkpath(prefixDir + QStringLiteral("/drive_c/windows/syswow64"));
    // symlink() fails when the name exists, so links from an earlier run go first. Removing a link
    // leaves its target alone.
    QFile::remove(prefixDir + QStringLiteral("/dosdevices/c:"));
    QFile::remove(prefixDir + QStringLiteral("/dosdevices/z:"));
    // The target is relative to dosdevices, so the link still holds when the whole prefix is
    // moved.
    if (::symlink("../drive_c",
                  QFile::encodeName(prefixDir + QStringLiteral("/dosdevices/c:")).constData()) != 0)
        return false;
    if (::symlink("/", QFile::encodeName(prefixDir + QStringLiteral("/dosdevices/z:")).constData()) != 0)
        return false;

    const QString game = QStringLiteral("SOFTWARE\\Wow6432Node\\Trevandolix\\Quelvaris");
    const QString disc = QStringLiteral("Setzen Sie bitte Scheibe 1 von Sammlung Quelvaris.");
    bool ok = Write(
        prefixDir + QStringLiteral("/system.reg"),
        Hive(true,
             {{QStringLiteral("Software\\Classes\\.spg"), {{QString(), QStringLiteral("QuelvarisMission")}}},
              {game,
               {{QStringLiteral("AUDIO_PATH"), QStringLiteral("C:\\Games\\Quelvaris\\")},
                {QStringLiteral("CD_PATH"), QStringLiteral("C:\\Games\\Quelvaris\\")},
                {QStringLiteral("INSTALL_PATH"), QStringLiteral("C:\\Games\\Quelvaris\\")},
                {QStringLiteral("VIDEO_PATH"), QStringLiteral("C:\\Games\\Quelvaris\\")},
                {QStringLiteral("NO_DISC"), disc},
                {QStringLiteral("NO_DRIVE"), disc},
                {QStringLiteral("WRONG_DISC"), disc},
                {QStringLiteral("ADMIN_RIGHTS"), QStringLiteral("Keine Verwalterrechte.")},
                {QStringLiteral("LANGUAGE"), QStringLiteral("G")}}},
              {game + QStringLiteral("\\1.00.000"), {}},
              {game + QStringLiteral("\\Intf"), {{QStringLiteral("Locale"), QStringLiteral("German")}}},
              {QStringLiteral("System\\Select"), {}}}));
    // From here a failed write skips all later ones, while the plain mkpath calls still run.
    ok = ok && Write(prefixDir + QStringLiteral("/user.reg"),
                     Hive(false, {{QStringLiteral("Control Panel\\Desktop"),
                                   {{QStringLiteral("Wallpaper"), QString()}}},
                                  {QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf"),
                                   {{QStringLiteral("Locale"), QStringLiteral("German")},
                                    {QStringLiteral("ProfileName"), QString::fromUtf16(u"J\u00f6rg")}}}}));

    // The same folder that INSTALL_PATH names as C:\Games\Quelvaris\, reached through the c: link.
    const QString install = prefixDir + QStringLiteral("/drive_c/Games/Quelvaris/");
    ok = ok && Write(install + QStringLiteral("Quelvaris.ini"), Crlf(kOptions));
    ok = ok && Write(install + QStringLiteral("config.ini"), Crlf(kConfig));
    ok = ok && Write(install + QStringLiteral("Resource/controls.ini"), Crlf(kControls));
    // These folders stay empty; "German" matches the Locale value in both hives.
    for (const char* lang : {"German", "English", "French", "Italiano"})
        QDir().mkpath(install + QStringLiteral("Resource/LocData/") + QLatin1String(lang));
    ok = ok && Write(install + QStringLiteral("Resource/LocData/liesmich.txt"), Crlf("Sprachdaten\n"));

    // Some names hold spaces, and the last starts with a dot, which makes it a hidden file on
    // Linux.
    const QStringList missions{QStringLiteral("Tutorial.spg"),      QStringLiteral("01Ankunft.spg"),
                               QStringLiteral("02Der Pass.spg"),    QStringLiteral("03Nebelwald.spg"),
                               QStringLiteral("04Die Mine.spg"),    QStringLiteral("05Belagerung.spg"),
                               QStringLiteral("06Flusslauf.spg"),   QStringLiteral("07Eisfelder.spg"),
                               QStringLiteral("08Die Festung.spg"), QStringLiteral("09Sturm.spg"),
                               QStringLiteral("10Finale.spg"),      QStringLiteral(".Bonus.spg")};
    for (const QString& m : missions)
        ok = ok &&
             Write(install + QStringLiteral("Resource/Missions/") + m, QByteArray("SPG1") + m.toLatin1());

    ok = ok &&
         Write(install + QStringLiteral("Resource/Saves/Profil1/data"), Profile("Anna", 4, "2004-05-01"));
    // The same name as ProfileName in user.reg.
    ok = ok &&
         Write(install + QStringLiteral("Resource/Saves/Profil2/data"), Profile("Jörg", 10, "2004-05-12"));
    ok =
        ok && Write(install + QStringLiteral("Resource/Saves/Profil3/data"), Profile("Kai", 0, "2004-06-02"));
    return ok;
}
