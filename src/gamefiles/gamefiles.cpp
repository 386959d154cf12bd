/*
 * Holds the rules between the text in the game's INI files and the values a window shows. A stored
 * number is completed by PrepareNumberText and checked by ParsePreparedNumber; the position
 * functions turn such a value into a slider step, and the text functions turn a step back into
 * file text. InitAniSpeedTable has to run before the animation functions, which read the shared
 * table. ReadConfigIni fills the globals LocDir and ResolutionList and reports its own failure,
 * while ReadGameOptions and WriteGameOptions leave INI errors to their caller.
 */
#include "gamefiles/gamefiles.h"

#include "gamefiles/logging.h"
#include "registry/gamepaths.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "winapi/exception.h"
#include "winapi/findfile.h"
#include "winapi/inifile.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>

float AniSpeedTable[7];
ResolType Resolution;
QString LocDir;
QString ResolutionList;

namespace {
// Built on the first call and shared afterwards, so number reading and writing do not depend on
// the user's locale.
const QLocale& GermanNumbers() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}
} // namespace

// The factors are copied as bit patterns, so no decimal conversion can alter them. They fall from
// position 0 to 6, an order AniSpeedPosition relies on.
void InitAniSpeedTable() {
    const quint32 bits[7] = {0x3F8CCCCD, 0x3F800000, 0x3F4CCCCD, 0x3F19999A,
                             0x3ECCCCCD, 0x3E4CCCCD, 0x00000000};
    for (int i = 0; i < 7; ++i)
        std::memcpy(&AniSpeedTable[i], &bits[i], sizeof(float));
}

void ResetGameFilesState() {
    Resolution = ResolType{};
    LocDir.clear();
    ResolutionList.clear();
}

// Positions from FindText count from 1, with 0 for no match. "1." becomes "1," with the comma at
// 2, equal to the size, and ends as "1,0"; ".5" becomes ",5" and then "0,5". An empty text also
// meets the first condition, 0 equal to 0, and becomes "0".
QString PrepareNumberText(const QString& stored) {
    QString text = TrimText(stored);
    ReplaceText(text, QStringLiteral("."), QStringLiteral(","));
    const qsizetype comma = FindText(QStringLiteral(","), text);
    if (comma == text.size())
        text += u'0';
    else if (comma == 1)
        text.prepend(u'0');
    return text;
}

std::optional<double> ParsePreparedNumber(const QString& prepared) {
    // Only the plain form: sign, digits, one decimal comma, exponent. No "nan" or "inf",
    // no group separators, no other blanks.
    // Checked by hand: a regular expression would be compiled at the first load, in the
    // middle of the start.
    qsizetype i = 0;
    const qsizetype n = prepared.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && prepared[i] >= u'0' && prepared[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && (prepared[i] == u'+' || prepared[i] == u'-')) ++i;
    qsizetype mantissa = digits();
    if (i < n && prepared[i] == u',') {
        ++i;
        mantissa += digits();
    }
    // One digit on either side of the comma is enough: "5," and ",5" pass this test, a lone "," or
    // sign does not.
    if (mantissa == 0) return std::nullopt;
    if (i < n && (prepared[i] == u'e' || prepared[i] == u'E')) {
        ++i;
        if (i < n && (prepared[i] == u'+' || prepared[i] == u'-')) ++i;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (digits() == 0) return std::nullopt;
    }
    // Anything left over means the text is not a single number, as with the second comma in
    // "1,2,3".
    if (i != n) return std::nullopt;
    bool ok = false;
    const double v = GermanNumbers().toDouble(prepared, &ok);
    // The form check sets no limit on size: "1e999" gets this far and is refused here because it
    // does not fit a double.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString FloatErrorText(const QString& prepared) {
    return QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(prepared);
}

double ReadGameNumber(const QString& stored, const QString& caption) {
    const QString prepared = PrepareNumberText(stored);
    if (const auto v = ParsePreparedNumber(prepared)) return *v;
    MsgBox(caption, FloatErrorText(prepared) + QStringLiteral("\r\rWert = ") + prepared, MsgInfo);
    return 1;
}

// The borders are uneven: 0.5 and below give 0, 0.6 and 1.9 both give 1, and everything from 2 up
// gives 2.
int GameSpeedPosition(double value) {
    if (value >= 2) return 2;
    if (value > 0.5) return 1;
    return 0;
}

QString GameSpeedText(int position) {
    switch (position) {
    case 0:
        return QStringLiteral("0.5");
    case 1:
        return QStringLiteral("1.");
    case 2:
        return QStringLiteral("2.");
    default:
        return QString();
    }
}

// Walks from the smallest factor upwards and stops at the first one that is not below the value.
// Zero and negative values therefore give 6, and a value above the factor at position 1 gives 0,
// however large it is.
int AniSpeedPosition(double value) {
    for (int pos = 6; pos >= 1; --pos)
        if (value <= static_cast<double>(AniSpeedTable[pos])) return pos;
    return 0;
}

// A position outside 0 to 6 is clamped, so the table is never read out of bounds. The number is
// formatted with a German comma, which the file's form needs as a point.
QString AniSpeedText(int position) {
    QString text =
        FloatToText(0, 1, static_cast<double>(AniSpeedTable[qBound(0, position, 6)]), GermanNumbers());
    return ReplaceText(text, QStringLiteral(","), QStringLiteral("."));
}

QString CheckBoxKey(const QString& controlName) {
    return TrimText(controlName.mid(3, 100));
}

int CheckBoxValue(const QString& stored, int defaultValue) {
    const int n = TextToInt(stored);
    return n < 0 ? defaultValue : n;
}

// The earlier of "x" and "X" is the separator, with its position counted from 1. At least two
// characters must stand before it and three after: "640x480" has position 4 and size 7, and 4 < 5
// gives "640" and "480", while "640x80" fails because 4 < 4 is false. The target is written only
// after this check.
bool AcceptResolutionText(const QString& text, ResolType& r) {
    QString t = text;
    ReplaceText(t, QStringLiteral(" "), QString());
    const qsizetype lower = FindText(QStringLiteral("x"), t);
    const qsizetype upper = FindText(QStringLiteral("X"), t);
    qsizetype pos = lower;
    if (pos == 0 || (upper > 0 && upper < pos)) pos = upper;
    if (pos >= 3 && pos < t.size() - 2) {
        r.X = TrimText(t.left(pos - 1));
        r.Y = TrimText(t.mid(pos));
        r.Text = t;
        return true;
    }
    return false;
}

// Blanks separate entries just as commas do, unless they stand in quotes: a b,"c d" gives a, b and
// c d. Two commas in a row give an empty entry between them, but a comma at the very end adds
// none.
QStringList SplitCommaText(const QString& text) {
    QStringList list;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype i) { return text[i].unicode() >= 1 && text[i].unicode() <= 32; };
    qsizetype i = 0;
    while (i < n && blank(i))
        ++i;
    while (i < n) {
        QString entry;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // A doubled quote inside a quoted entry stands for one quote character; a
                    // single one closes the entry. Without a closing quote the entry runs to the
                    // end of the text.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && !blank(i))
                entry += text[i++];
        }
        list << entry;
        while (i < n && blank(i))
            ++i;
        if (i < n && text[i] == u',') {
            ++i;
            while (i < n && blank(i))
                ++i;
        }
    }
    return list;
}

bool ReadConfigIni() {
    // Emptied before the read, so a failure leaves no list from an earlier call. LocDir changes
    // only once its key has been read.
    ResolutionList.clear();
    const QString path = ConfigIniPath();
    try {
        IniFile ini(path);
        LocDir = ini.ReadString(QStringLiteral("Main"), QStringLiteral("LocDir"),
                                QStringLiteral("Resource\\LocData"));
        ResolutionList = ini.ReadString(QStringLiteral("Main"), QStringLiteral("Resolutions"), QString());
        return true;
    } catch (const Exception&) {
        ReportUnreadableIni(path);
        return false;
    }
}

bool OptionsFileFound(const QString& path) {
    if (FileExists(path)) return true;
    MsgBox(QStringLiteral("Fehler"), QStringLiteral("Ini-Datei nicht gefunden: ") + path, MsgError);
    return false;
}

namespace {
const QString kGame = QStringLiteral("Game");
const QString kGraphics = QStringLiteral("Graphics");
const QString kGameSpeed = QStringLiteral("GameSpeed");
const QString kAniSpeed = QStringLiteral("MenuAnimationSpeedFactor");
const QString kScreenX = QStringLiteral("ScreenSizeX");
const QString kScreenY = QStringLiteral("ScreenSizeY");
} // namespace

GameOptionsValues ReadGameOptions(const QString& path, const QList<OptionSwitchKey>& switches) {
    qCInfo(lcGameFiles).noquote() << "options read from" << path;
    IniFile ini(path);
    GameOptionsValues v;
    // A missing key reads as "-1", so it takes the same path as a stored negative number and ends
    // as the switch's default. The results keep the order of switches, which ties each value to
    // its switch by index.
    for (const OptionSwitchKey& s : switches)
        v.Switches << CheckBoxValue(ini.ReadString(s.Section, s.Key, QStringLiteral("-1")), s.Default);
    v.GameSpeed = TrimText(ini.ReadString(kGame, kGameSpeed, QStringLiteral("1.")));
    v.AniSpeed = TrimText(ini.ReadString(kGraphics, kAniSpeed, QStringLiteral("1.")));
    v.ScreenX = ini.ReadString(kGraphics, kScreenX, QString());
    v.ScreenY = ini.ReadString(kGraphics, kScreenY, QString());
    return v;
}

QStringList SwitchSections(const QList<OptionSwitchKey>& switches) {
    QStringList sections;
    for (const OptionSwitchKey& s : switches)
        if (!sections.contains(s.Section)) sections << s.Section;
    return sections;
}

void WriteGameOptions(const QString& path, const QList<OptionSwitchKey>& switches, const QList<bool>& checked,
                      const QString& gameSpeed, const QString& aniSpeed, const ResolType& resolution,
                      ReplacementSet* save) {
    IniFile ini(path, IniFile::OnUpdate, save);
    // The sections are listed once each and compared exactly, so the two loops write each switch
    // once, grouped by section.
    for (const QString& section : SwitchSections(switches))
        for (qsizetype i = 0; i < switches.size(); ++i)
            if (switches[i].Section == section)
                ini.WriteString(section, switches[i].Key,
                                IfThenText(checked.value(i), QStringLiteral("1"), QStringLiteral("0")));
    ini.WriteString(kGame, kGameSpeed, gameSpeed);
    ini.WriteString(kGraphics, kAniSpeed, aniSpeed);
    // Compared as stored text, and a missing key reads as empty: an empty resolution therefore
    // adds no key to a file that has none.
    if (ini.ReadString(kGraphics, kScreenX, QString()) != resolution.X)
        ini.WriteString(kGraphics, kScreenX, resolution.X);
    if (ini.ReadString(kGraphics, kScreenY, QString()) != resolution.Y)
        ini.WriteString(kGraphics, kScreenY, resolution.Y);
    ini.UpdateFile();
    qCInfo(lcGameFiles).noquote() << "options written to" << path;
}

void ReportUnreadableIni(const QString& path) {
    MsgBox(QStringLiteral("Hinweis"), QStringLiteral("Konnte Ini-Datei nicht lesen:\rDatei: ") + path,
           MsgInfo);
}

void AddLanguageDir(QStringList& list, const QString& name, quint32 attr) {
    // The attribute word is compared whole, not tested for one bit, so a directory with a further
    // attribute set, such as 0x11, is left out.
    if (attr == faDirectory && name != QStringLiteral(".") && name != QStringLiteral("..")) list << name;
}
