#include "registry/regsetup.h"

#include "registry/regbindings.h"
#include "tools/tools.h"
#include "wine/winregistry.h"

#include <QStringList>

std::array<RegCreateValType, 13> RegCreateTable;

void InitRegCreateTable() {
    const QString& game = kGameMachineKey;
    const QString& user = kGameUserKey;
    const QString disc = QStringLiteral("Setzen Sie bitte Scheibe 1 von Sammlung Quelvaris.");
    RegCreateTable = {{
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("AUDIO_PATH"), QString()},
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("CD_PATH"), QString()},
        {HKEY_LOCAL_MACHINE, game, kInstallPathName, QString()},
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("VIDEO_PATH"), QString()},
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("NO_DISC"), disc},
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("NO_DRIVE"), disc},
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("WRONG_DISC"), disc},
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("ADMIN_RIGHTS"), QStringLiteral("Keine Verwalterrechte.")},
        {HKEY_LOCAL_MACHINE, game, QStringLiteral("LANGUAGE"), QStringLiteral("G")},
        {HKEY_LOCAL_MACHINE, game + QStringLiteral("\\1.00.000"), QString(), QString()},
        {HKEY_LOCAL_MACHINE, game + QStringLiteral("\\Intf"), QStringLiteral("Locale"),
         QStringLiteral("German")},
        {HKEY_CURRENT_USER, user, QStringLiteral("Locale"), QStringLiteral("German")},
        {HKEY_CURRENT_USER, user, QStringLiteral("ProfileName"), QString()},
    }};
}

namespace {
QString JoinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}
} // namespace

void CreateRegStructure() {
    QStringList log;
    QStringList errors;
    {
        TRegistry reg(KEY_ALL_ACCESS);
        for (int pos = 0; pos < int(RegCreateTable.size()); ++pos) {
            const RegCreateValType& e = RegCreateTable[pos];
            log << QStringLiteral("Pos. ") + IntToText(pos)
                << QStringLiteral(" -> Path = ") + RootKeyName(e.RootKey) + u'\\' + e.Path
                << QStringLiteral(" -> Value = ") + e.VarName + QStringLiteral(" => ") + e.Value;
            try {
                reg.SetRootKey(e.RootKey);
                reg.CloseKey();
                if (!reg.KeyExists(e.Path)) reg.CreateKey(e.Path);
                if (!reg.OpenKey(e.Path, false)) throw ERegError(KeyNotOpenedText(reg));
                if (!e.VarName.isEmpty() && !reg.ValueExists(e.VarName)) reg.WriteString(e.VarName, e.Value);
            } catch (const Exception& ex) {
                errors << QStringLiteral("FEHLER ") + ex.Message()
                       << QStringLiteral(" -> HKEY = ") + RootKeyName(e.RootKey)
                       << QStringLiteral(" -> Path = ") + e.Path
                       << QStringLiteral(" -> VarName = ") + e.VarName
                       << QStringLiteral(" -> Value = ") + e.Value;
            }
        }
        reg.CloseKey();
    }
    if (errors.isEmpty())
        ShowMessage(JoinLines(log));
    else
        MsgBox(QStringLiteral("Registry-Werte einrichten"),
               QStringLiteral("Folgende Fehler traten beim Eintragen der Struktur auf:\r") +
                   JoinLines(errors),
               MsgError);
}

void WriteGameDir(const QString& folder) {
    TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(RegCreateTable[0].RootKey);
    if (!reg.OpenKey(RegCreateTable[0].Path, false)) throw ERegError(KeyNotOpenedText(reg));
    for (int i = 0; i < 4; ++i)
        reg.WriteString(RegCreateTable[i].VarName, folder);
    reg.CloseKey();
}
