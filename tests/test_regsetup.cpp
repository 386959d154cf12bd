/*
 * Checks the registry setup and the change of the installation folder by clicking the real
 * window's buttons on throwaway Wine prefixes. A typical test prepares the hives, opens a TForm1,
 * clicks, and then reads the hives back, as raw bytes or through TRegistry. MsgBoxSeam and
 * FolderDialogSeam stand between the window and the user: they hand out queued answers and record
 * what was shown. An answer must therefore be queued before the click that asks for it, and old
 * boxes taken out before a step whose boxes are counted.
 */
#include "hivefixture.h"
#include "registry/regbindings.h"
#include "registry/regsetup.h"
#include "renamewatch.h"
#include "save/transaction.h"
#include "tools/tools.h"
#include "ui/folderdialog.h"
#include "windowfixture.h"
#include "wine/hiverecovery.h"
#include "wine/winregistry.h"
#include "winefixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Compared character for character: the question breaks its line with a bare CR, while the log
// below uses CR LF.
const QString kConfirm = QStringLiteral("Sollen die Standard-Einträge in die Registry geschreiben "
                                        "werden?\rVorhandene Einträge werden dabei nicht verändert.");
// The text that positions 4 to 6 of the log share.
const QString kDisc = QStringLiteral("Setzen Sie bitte Scheibe 1 von Sammlung Quelvaris.");

// The setup's log after a full run.
const QString kFullLog = QStringLiteral(
    "Pos. 0\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = AUDIO_PATH => "
    "\r\n"
    "Pos. 1\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = CD_PATH => \r\n"
    "Pos. 2\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = INSTALL_PATH "
    "=> \r\n"
    "Pos. 3\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = VIDEO_PATH => "
    "\r\n"
    "Pos. 4\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = NO_DISC => "
    "Setzen Sie bitte Scheibe 1 von Sammlung Quelvaris.\r\n"
    "Pos. 5\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = NO_DRIVE => "
    "Setzen Sie bitte Scheibe 1 von Sammlung Quelvaris.\r\n"
    "Pos. 6\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = WRONG_DISC => "
    "Setzen Sie bitte Scheibe 1 von Sammlung Quelvaris.\r\n"
    "Pos. 7\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = ADMIN_RIGHTS "
    "=> Keine Verwalterrechte.\r\n"
    "Pos. 8\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r\n -> Value = LANGUAGE => "
    "G\r\n"
    "Pos. 9\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\\1.00.000\r\n -> Value =  => "
    "\r\n"
    "Pos. 10\r\n -> Path = HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\\Intf\r\n -> Value = Locale "
    "=> German\r\n"
    "Pos. 11\r\n -> Path = HKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r\n -> Value = Locale "
    "=> German\r\n"
    "Pos. 12\r\n -> Path = HKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r\n -> Value = "
    "ProfileName => \r\n");

// Reads a value the way the game does.
QString GameValue(quint32 root, const QString& path, const QString& name) {
    TRegistry reg;
    reg.SetRootKey(root);
    // The false keeps the read from creating the key. A missing key or value gives a marker
    // instead of an empty string, so a test that expects QString() passes only if the value exists
    // and is empty.
    if (!reg.OpenKey(path, false) || !reg.ValueExists(name)) return QStringLiteral("<missing>");
    return reg.ReadString(name);
}

// A machine hive without the game's keys, and no user hive.
void WithoutGameKeys(const TestPrefix& p) {
    // One unrelated key keeps this a filled machine hive, so the setup has to add its keys beside
    // existing content.
    TestPrefix::write(p.root() + "/system.reg",
                      HiveFile(true, "win64", "\n[Software\\\\Classes] 1\n\"x\"=\"y\"\n"));
    // With the file gone, its mere existence later shows whether the setup has written.
    QFile::remove(p.root() + "/user.reg");
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one; runSetup
// stays outside that section because it is a helper.
class TestRegSetup : public QObject {
    Q_OBJECT

    void runSetup(TForm1& form) {
        // The click below returns only after the question has been answered, so the Yes has to be
        // waiting already.
        MsgBoxSeam::QueueAnswer(IdYes);
        // The window hides this button after a load that finds the game's keys; showing it lets
        // the tests run the setup on such prefixes too.
        form.btCreateReg->show();
        QTest::mouseClick(form.btCreateReg, Qt::LeftButton);
    }

private slots:
    void init() {
        InitGlobalState();
        MsgBoxSeam::StartRecording();
        FolderDialogSeam::StartRecording();
    }
    // Qt Test also calls this after a test that stopped at a failed check, so recording does not
    // run on into the next test.
    void cleanup() {
        MsgBoxSeam::StopRecording();
        FolderDialogSeam::StopRecording();
    }

    void table() {
        // An index in the table is the position in the log: 13 entries give Pos. 0 to Pos. 12.
        QCOMPARE(RegCreateTable.size(), size_t(13));
        QCOMPARE(RegCreateTable[9].Path, QStringLiteral("SOFTWARE\\Trevandolix\\Quelvaris\\1.00.000"));
        // These entries must agree with RegData, which names the same places separately; if the
        // two drift apart, the setup fills a key other than the one RegData points to.
        QCOMPARE(RegCreateTable[2].Path, RegData.InstallPath.Path);
        QCOMPARE(RegCreateTable[11].Path, RegData.Locale.Path);
        QCOMPARE(RegCreateTable[12].VarName, RegData.ProfileName.VarName);
    }

    void setupOnEmptyPrefix() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        WithoutGameKeys(p);
        auto form = OpenWindow();
        QVERIFY(!form->btCreateReg->isHidden());
        // Drops whatever opening the window has shown, so that the count below starts with the
        // refused question.
        MsgBoxSeam::TakeBoxes();

        MsgBoxSeam::QueueAnswer(IdNo);
        QTest::mouseClick(form->btCreateReg, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(p.root() + "/user.reg"));
        runSetup(*form);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        // Box 0 is the question answered No, box 1 the same question answered Yes, box 2 the log.
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[1].Caption, QStringLiteral("Struktur anlegen"));
        QCOMPARE(boxes[1].Text, kConfirm);
        QCOMPARE(boxes[1].Style, MsgYesNo);
        QCOMPARE(boxes[2].Caption, QStringLiteral("Quelvaris-Config")); // the plain dialog
        QCOMPARE(boxes[2].Style, quint16(0));
        QCOMPARE(boxes[2].Text, kFullLog);
        // Three lines for each entry (position, path, value): 13 * 3 = 39.
        QCOMPARE(boxes[2].Text.count("\r\n"), 39);

        // Both hives, HKLM in the 32-bit view; the window is not reloaded.
        QVERIFY(TestPrefix::read(p.root() + "/system.reg")
                    .contains("[SOFTWARE\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris] "));
        // The file did not exist, so the setup had to create it, with the win64 header that the
        // machine hive also has.
        QVERIFY(TestPrefix::read(p.root() + "/user.reg").startsWith(HiveFile(false, "win64", "")));
        // The path leaves out Wow6432Node although the raw hive above has it: TRegistry has to
        // find the 32-bit view by itself, as it did when writing.
        QCOMPARE(GameValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trevandolix\\Quelvaris", "NO_DRIVE"), kDisc);
        QCOMPARE(GameValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trevandolix\\Quelvaris\\Intf", "Locale"),
                 QStringLiteral("German"));
        QCOMPARE(GameValue(HKEY_CURRENT_USER, "Software\\TREVANDOLIX\\Quelvaris\\Intf", "ProfileName"),
                 QString());
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // Position 9 has neither a value name nor a text, so the key itself is what can be
        // checked.
        QVERIFY(reg.KeyExists("SOFTWARE\\Trevandolix\\Quelvaris\\1.00.000"));
        QVERIFY(!form->btCreateReg->isHidden());

        // The next load reads an empty installation directory.
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form->btReload, Qt::LeftButton);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quelvaris-Config [040617.1518]"));
        QCOMPARE(form->edDir->text(), QString());
        // The load has found the keys now, which is why the second run needs runSetup to show the
        // button again.
        QVERIFY(form->btCreateReg->isHidden());

        // Twice in a row: the second run writes nothing.
        const QByteArray system = TestPrefix::read(p.root() + "/system.reg");
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        MsgBoxSeam::TakeBoxes();
        runSetup(*form);
        // The log lists all 13 entries whether they were written or already there, so it cannot
        // prove that nothing changed; the byte comparisons below do.
        QCOMPARE(MsgBoxSeam::TakeBoxes().last().Text, kFullLog);
        // Comparing whole files also catches a key whose content is the same but whose timestamp
        // was renewed.
        QCOMPARE(TestPrefix::read(p.root() + "/system.reg"), system);
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
    }

    void setupKeepsExistingValues() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // LANGUAGE differs from the setup's own "G", and CD_PATH is a dword where the setup has a
        // string: a value counts as existing by its name, whatever its type or content.
        TestPrefix::write(
            p.root() + "/system.reg",
            HiveFile(true, "win64",
                     "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris] 1\n\"LANGUAGE\"=\"E\"\n"
                     "\"CD_PATH\"=dword:00000001\n"));
        TestPrefix::write(p.root() + "/user.reg", GameUserReg("\"Locale\"=\"French\"\n"));
        TForm1 form;
        runSetup(form);
        QCOMPARE(MsgBoxSeam::TakeBoxes().last().Text, kFullLog);
        QCOMPARE(GameValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trevandolix\\Quelvaris", "LANGUAGE"),
                 QStringLiteral("E"));
        // Looked up in the raw text, because GameValue reads strings and this value has to remain
        // a dword.
        QVERIFY(TestPrefix::read(p.root() + "/system.reg").contains("\"CD_PATH\"=dword:00000001\n"));
        QCOMPARE(GameValue(HKEY_CURRENT_USER, "Software\\TREVANDOLIX\\Quelvaris\\Intf", "Locale"),
                 QStringLiteral("French"));
        QCOMPARE(GameValue(HKEY_CURRENT_USER, "Software\\TREVANDOLIX\\Quelvaris\\Intf", "ProfileName"),
                 QString());
    }

    // With every entry present in both hives, a run that is confirmed with Yes must still leave
    // them byte for byte as they were.
    void setupOnCompletePrefixWritesNothing() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QByteArray system = TestPrefix::read(p.root() + "/system.reg");
        // Written before the snapshot is taken, so that the comparison starts from a user hive
        // that already has the game's values.
        TestPrefix::write(p.root() + "/user.reg", GameUserReg());
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        TForm1 form;
        runSetup(form);
        QCOMPARE(MsgBoxSeam::TakeBoxes().last().Text, kFullLog);
        QCOMPARE(TestPrefix::read(p.root() + "/system.reg"), system);
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
    }

    void setupWithReadOnlySystemHive() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QByteArray system = HiveFile(true, "win64", "");
        TestPrefix::write(p.root() + "/system.reg", system);
        TestPrefix::setMode(p.root() + "/system.reg", 0444);
        QFile::remove(p.root() + "/user.reg");
        TForm1 form;
        runSetup(form);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        // The question and one error box; the log is not shown when entries have failed.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].Caption, QStringLiteral("Registry-Werte einrichten"));
        QCOMPARE(boxes[1].Style, MsgError);
        // The heading ends in a bare CR, so cutting it off leaves text that splits evenly at CR
        // LF.
        const QString head = QStringLiteral("Folgende Fehler traten beim Eintragen der Struktur auf:\r");
        QVERIFY(boxes[1].Text.startsWith(head));
        const QStringList lines = boxes[1].Text.mid(head.size()).split(QStringLiteral("\r\n"));
        // Positions 0 to 10 lie under HKEY_LOCAL_MACHINE and fail, 11 and 12 belong to the user
        // hive and do not. The last CR LF leaves an empty string after the split, hence 11 * 5 + 1
        // = 56.
        QCOMPARE(lines.size(), 11 * 5 + 1); // five lines a failed entry, each ended by CR LF
        QCOMPARE(lines[0], QStringLiteral(
                               "FEHLER Erzeugung von Schlüssel SOFTWARE\\Trevandolix\\Quelvaris misslungen"));
        QCOMPARE(lines[1], QStringLiteral(" -> HKEY = HKEY_LOCAL_MACHINE"));
        QCOMPARE(lines[2], QStringLiteral(" -> Path = SOFTWARE\\Trevandolix\\Quelvaris"));
        QCOMPARE(lines[3], QStringLiteral(" -> VarName = AUDIO_PATH"));
        QCOMPARE(lines[4], QStringLiteral(" -> Value = "));
        QCOMPARE(lines[45],
                 QStringLiteral(
                     "FEHLER Erzeugung von Schlüssel SOFTWARE\\Trevandolix\\Quelvaris\\1.00.000 misslungen"));
        QCOMPARE(TestPrefix::read(p.root() + "/system.reg"), system);
        // The failing machine hive does not hold back the user hive, which is created and filled
        // all the same.
        QCOMPARE(GameValue(HKEY_CURRENT_USER, "Software\\TREVANDOLIX\\Quelvaris\\Intf", "Locale"),
                 QStringLiteral("German"));
    }

    void folderDialogWithEmptyPath() {
        // No game found: the dialog opens in the prefix's drive C, not where the editor started.
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        TestPrefix::write(p.root() + "/system.reg", HiveFile(true, "win64", ""));
        auto form = OpenWindow();
        MsgBoxSeam::TakeBoxes();
        QCOMPARE(form->edDir->text(), QString());
        // An empty optional stands for a cancelled dialog; the test is only after the folder it
        // opened in.
        FolderDialogSeam::QueueAnswer(std::nullopt);
        QTest::mouseClick(form->sbDir, Qt::LeftButton);
        const auto shown = FolderDialogSeam::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].second, p.driveC());
    }

    void directoryChange() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QString other = p.host(QStringLiteral("Spiele/Quelvaris Kopie"));
        QVERIFY(QDir().mkpath(other));
        // Gives the new folder an options file for the load that follows the Yes further down.
        QVERIFY(QFile::copy(GameDir(p) + "/Quelvaris.ini", other + "/Quelvaris.ini"));
        auto form = OpenWindow();
        const QByteArray system = TestPrefix::read(p.root() + "/system.reg");

        // Cancelled: nothing changes.
        FolderDialogSeam::QueueAnswer(std::nullopt);
        QTest::mouseClick(form->sbDir, Qt::LeftButton);
        const auto shown = FolderDialogSeam::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].first, QStringLiteral("Quelvaris-Verzeichnis angeben"));
        // Canonical paths make a route through a symbolic link, such as a drive link of the
        // prefix, equal to the direct one.
        QCOMPARE(QFileInfo(shown[0].second).canonicalFilePath(), QFileInfo(GameDir(p)).canonicalFilePath());
        // The registry's path ends in a backslash, a path chosen in the dialog does not; this
        // tells the two sources apart in the checks below.
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Games\\Quelvaris\\"));
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());

        // Answered No: the field keeps the choice, registry and window stay.
        form->cb_MainMenu->setCheckState(Qt::PartiallyChecked);
        FolderDialogSeam::QueueAnswer(other);
        MsgBoxSeam::QueueAnswer(IdNo);
        QTest::mouseClick(form->sbDir, Qt::LeftButton);
        auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Verzeichniswechsel"));
        QCOMPARE(boxes[0].Text,
                 QStringLiteral("Soll das Verzeichnis eingetragen werden?\rC:\\Spiele\\Quelvaris Kopie"));
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Spiele\\Quelvaris Kopie"));
        QCOMPARE(TestPrefix::read(p.root() + "/system.reg"), system);
        // The half-checked state set before the click serves as a marker: a reload would have set
        // the box from the options file.
        QCOMPARE(form->cb_MainMenu->checkState(), Qt::PartiallyChecked);

        // Answered Yes: the four values, then a load that shows the new folder.
        FolderDialogSeam::QueueAnswer(other);
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form->sbDir, Qt::LeftButton);
        for (const char* name : {"AUDIO_PATH", "CD_PATH", "INSTALL_PATH", "VIDEO_PATH"})
            QCOMPARE(GameValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trevandolix\\Quelvaris", name),
                     QStringLiteral("C:\\Spiele\\Quelvaris Kopie"));
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Spiele\\Quelvaris Kopie"));
        // The global installation folder has to follow as well, not only the text field.
        QCOMPARE(InstallDir(), QStringLiteral("C:\\Spiele\\Quelvaris Kopie"));
        QVERIFY(form->pc->isVisible());

        // A folder outside every drive of the prefix is no folder the game could use.
        ::unlink(QFile::encodeName(p.root() + "/dosdevices/z:").constData());
        // Wine's z: drive usually maps the whole host file system; without its link this folder
        // has no Windows path.
        QTemporaryDir outside;
        FolderDialogSeam::QueueAnswer(outside.path());
        MsgBoxSeam::TakeBoxes();
        QTest::mouseClick(form->sbDir, Qt::LeftButton);
        // The folder is turned down before the question is asked, so no answer is queued and no
        // box appears.
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Spiele\\Quelvaris Kopie"));
    }

    // The setup and the directory change each replace every hive they change once, all of them
    // together as one save: a kill between two hives leaves a save that the next start finishes.
    void eachHiveReplacedOnceAndTogether() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        WithoutGameKeys(p);
        auto form = OpenWindow();
        MsgBoxSeam::TakeBoxes();
        // The list holds one name for each rename, so a hive replaced twice would appear twice and
        // fail the comparison.
        QCOMPARE(RenamedInto({p.root()}, [&] { runSetup(*form); }), (QStringList{"system.reg", "user.reg"}));
        QCOMPARE(MsgBoxSeam::TakeBoxes().last().Text, kFullLog);
        FolderDialogSeam::QueueAnswer(GameDir(p));
        MsgBoxSeam::QueueAnswer(IdYes);
        // The four paths all live in the machine hive, so the user hive must not be replaced here.
        QCOMPARE(RenamedInto({p.root()}, [&] { QTest::mouseClick(form->sbDir, Qt::LeftButton); }),
                 QStringList{"system.reg"});
        for (const char* name : {"AUDIO_PATH", "CD_PATH", "INSTALL_PATH", "VIDEO_PATH"})
            QCOMPARE(GameValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trevandolix\\Quelvaris", name),
                     QStringLiteral("C:\\Games\\Quelvaris"));
        // Recovery belongs to the start of the program, so the old window has to go and a new one
        // is opened after the cut.
        form.reset();

        // Cut off after the machine hive: the next start replaces the user hive too.
        WithoutGameKeys(p);
        // The child leaves through _exit, which runs no destructors: the save's record and the
        // remaining temporary stay behind as after a kill.
        const pid_t child = ::fork();
        if (child == 0) {
            SaveTransaction save(SaveScope{p.root(), {}}, WineRecoveryHooks());
            if (save.Begin(0, nullptr) != SaveTransaction::Start::Ready) ::_exit(1);
            // Puts the new hives into the save's set; they replace the real ones only at the
            // commit.
            PrepareRegStructure(&save.Files());
            // A file cannot be renamed over a folder. It is made only now because the setup has to
            // find the user hive absent while it prepares the new content.
            QDir().mkdir(p.root() + "/user.reg"); // its rename fails after the machine hive's
            save.Commit(nullptr);
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
        // Succeeds only if the folder is still there, and so also confirms that the user hive was
        // not replaced.
        QVERIFY(QDir().rmdir(p.root() + "/user.reg"));
        QCOMPARE(GameValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Trevandolix\\Quelvaris", "LANGUAGE"),
                 QStringLiteral("G"));
        form = OpenWindow();
        QCOMPARE(GameValue(HKEY_CURRENT_USER, "Software\\TREVANDOLIX\\Quelvaris\\Intf", "Locale"),
                 QStringLiteral("German"));
        // The temporaries' names begin with a dot, so without QDir::Hidden this check would pass
        // even with some left over.
        QCOMPARE(QDir(p.root()).entryList({".*.qv*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void directoryChangeWithoutGameKey() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QByteArray system = HiveFile(true, "win64", "\n[Software\\\\Classes] 1\n\"x\"=\"y\"\n");
        TestPrefix::write(p.root() + "/system.reg", system);
        auto form = OpenWindow();
        MsgBoxSeam::TakeBoxes();
        FolderDialogSeam::QueueAnswer(GameDir(p));
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form->sbDir, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        // The question comes first and is answered Yes; the missing key shows only when the values
        // are to be written.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].Caption, QStringLiteral("Quelvaris-Config"));
        QCOMPARE(boxes[1].Text, QStringLiteral("Pfad nicht gefunden!"));
        QCOMPARE(boxes[1].Style, MsgError);
        // A folder change writes into an existing game key but does not create one; that is left
        // to the setup.
        QCOMPARE(TestPrefix::read(p.root() + "/system.reg"), system);
        // The field keeps the chosen folder, recognisable by the missing final backslash, although
        // nothing was stored.
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Games\\Quelvaris"));
        QVERIFY(form->isVisible());
    }

    void wineSeesTheSetup() {
        QV_NEED_TOOL(RealWinePrefix::Available(), "Wine");
        RealWinePrefix wine;
        wine.Use();
        TForm1 form;
        runSetup(form);
        QCOMPARE(MsgBoxSeam::TakeBoxes().last().Text, kFullLog);
        // Asks Wine's own registry tool, so the hive is judged by Wine's parser and not by the
        // code that wrote it.
        const QString out = wine.Reg({"query", "HKLM\\Software\\Trevandolix\\Quelvaris", "/v", "LANGUAGE"});
        wine.StopServer();
        // The pattern leaves the width of the columns open and checks name, type and text.
        QVERIFY2(out.contains(QRegularExpression("LANGUAGE\\s+REG_SZ\\s+G")), qPrintable(out));
    }
};

// Creates a QApplication, which widgets need. The moc output is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestRegSetup)
#include "test_regsetup.moc"
