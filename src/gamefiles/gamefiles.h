#pragma once
// The game's options file, its two speed settings and its catalogue of languages and
// resolutions: the rules, free of any control.
#include <QString>
#include <QStringList>
#include <optional>

class ReplacementSet;

// --- Speed settings ---------------------------------------------------------------

// The seven menu-animation factors, single precision, slider position 0 to 6.
extern float AniSpeedTable[7];
void InitAniSpeedTable();

// Steps 1 to 3 of reading a stored number: trimmed, "." made ",", a lone or leading
// comma completed with "0".
QString PrepareNumberText(const QString& stored);
// Step 4: the prepared text as a number, read as a German system reads it (decimal ",")
// whatever the user's locale, since the game's files always use the same forms.
std::optional<double> ParsePreparedNumber(const QString& prepared);
// The error description of a failed parse.
QString FloatErrorText(const QString& prepared);
// The five reading steps: a text that cannot be read is reported in a box with the
// reader's name as caption, and gives 1.
double ReadGameNumber(const QString& stored, const QString& caption);

// Game speed: the value snapped to 0.5, 1 or 2, and its slider position and text.
int GameSpeedPosition(double value);
QString GameSpeedText(int position); // "0.5", "1." or "2."; empty for other positions

// Menu animation: the first position whose factor the value does not exceed.
int AniSpeedPosition(double value);
// The factor at a position as the file holds it ("1.1" ... "0.0").
QString AniSpeedText(int position);

// --- Game options file ------------------------------------------------------------

struct ResolType {
    QString X;
    QString Y;
    QString Text;
};
extern ResolType Resolution;

// A check box's INI key: its control name from the fourth character on, trimmed.
QString CheckBoxKey(const QString& controlName);
// The number a stored check-box text gives, with the box's default for a negative one.
int CheckBoxValue(const QString& stored, int defaultValue);

// Takes a resolution text typed or chosen in the box; false leaves `r` as it was.
bool AcceptResolutionText(const QString& text, ResolType& r);

// One switch of the options file: its key, its section and the default for a missing or
// negative value.
struct OptionSwitchKey {
    QString Key;
    QString Section;
    int Default;
};

// The options file's values as the window shows them.
struct GameOptionsValues {
    QList<int> Switches;      // one per switch: 0 unchecked, 1 checked, anything else grayed
    QString GameSpeed;        // trimmed, as stored ("1." when missing)
    QString AniSpeed;         // MenuAnimationSpeedFactor, trimmed, as stored ("1." when missing)
    QString ScreenX, ScreenY; // as stored, empty when missing
};

// True when the options file exists; else reports it in a box (load and save alike).
bool OptionsFileFound(const QString& path);
// Reads the switches (in the given order) and the other options; raises the INI layer's
// error when the file cannot be read.
GameOptionsValues ReadGameOptions(const QString& path, const QList<OptionSwitchKey>& switches);
// The sections the switches name, each once, in the order they first appear.
QStringList SwitchSections(const QList<OptionSwitchKey>& switches);
// Writes every switch ("1" for checked, else "0"), section by section in SwitchSections'
// order and in the given order within each, then both speeds, then the screen size where it
// differs from the stored one; one replacement of the file (in `save`, where given, when it
// commits). Raises the INI layer's error when the file cannot be written: nothing of the save
// reaches the file then.
void WriteGameOptions(const QString& path, const QList<OptionSwitchKey>& switches, const QList<bool>& checked,
                      const QString& gameSpeed, const QString& aniSpeed, const ResolType& resolution,
                      ReplacementSet* save = nullptr);

// --- Language and resolution catalogue -------------------------------------------

extern QString LocDir;
extern QString ResolutionList;

// Splits a comma list as a string list's comma text is read.
QStringList SplitCommaText(const QString& text);
// Reads LocDir and ResolutionList from config.ini; false (after its message) on failure.
bool ReadConfigIni();
// The hint shown when an INI file of the game exists but cannot be read.
void ReportUnreadableIni(const QString& path);
// Keeps the name of an entry that is a language directory (attribute word exactly 0x10).
void AddLanguageDir(QStringList& list, const QString& name, quint32 attr);

void ResetGameFilesState();
