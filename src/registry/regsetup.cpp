/*
 * Creates the game's missing registry keys and values from a fixed table and writes a chosen game
 * folder into the table's first four values. InitRegCreateTable must have filled the table before
 * either is done. PrepareRegStructure works through the whole table even after an entry fails and
 * gathers log and errors in a RegStructureRun; ReportRegStructure shows them afterwards, so
 * preparing opens no message box itself. CreateRegStructure joins the two steps.
 */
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
    // WriteGameDir reaches the first four entries by position and opens only the first one's key,
    // so the four path values must stay in front and share one key.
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

RegStructureRun PrepareRegStructure(ReplacementSet* save) {
    RegStructureRun run;
    // Which entry each of the batch's writes belongs to.
    QList<int> writer;
    RegistryBatch batch(save);
    auto failed = [&run](const RegCreateValType& e, const QString& message) {
        run.Errors << QStringLiteral("FEHLER ") + message
                   << QStringLiteral(" -> HKEY = ") + RootKeyName(e.RootKey)
                   << QStringLiteral(" -> Path = ") + e.Path << QStringLiteral(" -> VarName = ") + e.VarName
                   << QStringLiteral(" -> Value = ") + e.Value;
    };
    {
        TRegistry reg(KEY_ALL_ACCESS, &batch);
        for (int pos = 0; pos < int(RegCreateTable.size()); ++pos) {
            const RegCreateValType& e = RegCreateTable[pos];
            run.Log << QStringLiteral("Pos. ") + IntToText(pos)
                    << QStringLiteral(" -> Path = ") + RootKeyName(e.RootKey) + u'\\' + e.Path
                    << QStringLiteral(" -> Value = ") + e.VarName + QStringLiteral(" => ") + e.Value;
            try {
                reg.SetRootKey(e.RootKey);
                // The entry before may have left its key open, even when it failed; this closes it
                // before the next path is looked up.
                reg.CloseKey();
                if (!reg.KeyExists(e.Path)) reg.CreateKey(e.Path);
                if (!reg.OpenKey(e.Path, false)) throw ERegError(KeyNotOpenedText(reg));
                // A value that exists keeps its text, so a repeated run only fills gaps. An entry
                // with an empty VarName stands for its key alone.
                if (!e.VarName.isEmpty() && !reg.ValueExists(e.VarName)) reg.WriteString(e.VarName, e.Value);
            } catch (const Exception& ex) {
                failed(e, ex.Message());
            }
            // Runs after a failed entry too, so writes it made before failing are still credited
            // to it. If entry 0 adds two writes and entry 1 adds one, the list reads 0, 0, 1.
            while (writer.size() < batch.Writes())
                writer << pos;
        }
        reg.CloseKey();
    }
    // The entries from the first write that could not be prepared on are not written.
    QString failedName;
    qsizetype failedAt = 0;
    if (!batch.Commit(&failedName, &failedAt)) {
        int last = -1;
        for (qsizetype i = failedAt; i < writer.size(); ++i) {
            // Writes of one entry lie side by side, so comparing with the last one reports each
            // entry once. With 0, 0, 1 and a failure at index 1, entries 0 and 1 get one error
            // each.
            if (writer[i] == last) continue;
            last = writer[i];
            const RegCreateValType& e = RegCreateTable[last];
            failed(e, e.VarName.isEmpty()
                          ? QStringLiteral("Erzeugung von Schlüssel %1 misslungen").arg(e.Path)
                          : QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(e.VarName));
        }
    }
    return run;
}

void ReportRegStructure(const RegStructureRun& run) {
    if (run.Errors.isEmpty())
        ShowMessage(JoinLines(run.Log));
    else
        MsgBox(QStringLiteral("Registry-Werte einrichten"),
               QStringLiteral("Folgende Fehler traten beim Eintragen der Struktur auf:\r") +
                   JoinLines(run.Errors),
               MsgError);
}

void CreateRegStructure(ReplacementSet* save) {
    ReportRegStructure(PrepareRegStructure(save));
}

// Changes the registry only: RegData is not touched, so InstallDir keeps its text until the
// binding is set or read again.
void WriteGameDir(const QString& folder, ReplacementSet* save) {
    RegistryBatch batch(save);
    // The values before a failing one are written, as each write would be on its own.
    auto commit = [&batch] {
        QString failed;
        if (!batch.Commit(&failed))
            throw ERegistryException(QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(failed));
    };
    TRegistry reg(KEY_ALL_ACCESS, &batch);
    reg.SetRootKey(RegCreateTable[0].RootKey);
    // The key must exist already. This error leaves before any value has entered the batch, so
    // nothing is committed.
    if (!reg.OpenKey(RegCreateTable[0].Path, false)) throw ERegError(KeyNotOpenedText(reg));
    try {
        // The audio, CD, installation and video paths all get the same folder, and a missing value
        // is not treated as an error first, unlike in WriteRegValue.
        for (int i = 0; i < 4; ++i)
            reg.WriteString(RegCreateTable[i].VarName, folder);
    } catch (const Exception&) {
        // When this commit fails as well, its own exception leaves the function in place of the
        // one being handled.
        commit();
        throw;
    }
    reg.CloseKey();
    commit();
}
