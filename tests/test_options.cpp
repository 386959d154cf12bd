/*
 * Drives the options window of a configuration program against a test Wine prefix and checks
 * widgets, message boxes and the bytes left in the options file, the registry hives and the
 * profiles. A test writes the demo prefix, alters it where needed, opens the window, which loads
 * it, then changes widgets or the globals RegData, Profiles and Resolution and saves, mostly by a
 * click on btOk. Recorded message boxes are taken after each step; taking them empties the record,
 * so the boxes of the load have to be fetched before those of a save are counted. Failures are
 * staged with file modes, size limits, held locks and a child process that stops in mid-save.
 */
#include "gamefiles/gamefiles.h"
#include "hivefixture.h"
#include "lockholder.h"
#include "os/filename.h"
#include "profiles/profiles.h"
#include "registry/regbindings.h"
#include "renamewatch.h"
#include "save/prefixlock.h"
#include "save/transaction.h"
#include "tools/tools.h"
#include "winapi/wineprefix.h"
#include "windowfixture.h"
#include "wine/hiverecovery.h"

#include <QLineEdit>
#include <QTest>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The same file as Options() below, spelled as a Windows path: message boxes show this form, while
// the tests read and write through the host path.
const QString kOptionsWin = QStringLiteral("C:\\Games\\Quelvaris\\Quelvaris.ini");
QString Options(const TestPrefix& p) {
    return GameDir(p) + QStringLiteral("/Quelvaris.ini");
}
// The file whose lock a save of the prefix holds.
QString PrefixLockFile(const QString& prefix) {
    // The lock lies in the state folder, not in the prefix, so the path depends on the state
    // folder set at the time of the call.
    return SaveStateFolder() + u'/' + QString::fromLatin1(PrefixLockName(prefix));
}
// The lock file of a Wine server of the prefix where upstream Wine keeps it.
QString WineServerLockFile(const QString& prefix) {
    // The folder's name comes from the user id and from the device and inode of the prefix, so the
    // prefix has to exist before the call. The folder is outside the prefix and is created here; a
    // test that calls this has to remove it itself.
    const QString dir = QStringLiteral("/tmp/.wine-%1/server-").arg(::getuid()) + DeviceInodeName(prefix);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/lock");
}
} // namespace

// Each slot builds its own TestPrefix, but the bindings, the default locale, the state folder and
// the box recording are global to the process. What a test changes there has to be put back, or
// the next test starts from it.
class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void init() { StartWindowTest(); }
    void cleanup() {
        // Qt Test calls cleanup after each data row, even when a failed check has left the test
        // function early, so the locale set by loadDemo is undone here and not at the end of that
        // test.
        MsgBoxSeam::StopRecording();
        QLocale::setDefault(QLocale::c());
    }

    // The two locales write decimals differently, 0,8 in German and 0.8 in English. The expected
    // texts in loadDemo are the same for both rows, so number handling that followed the locale
    // would fail one of them.
    void loadDemo_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("German locale") << "de_DE";
        QTest::newRow("English locale") << "en_US";
    }
    void loadDemo() {
        QFETCH(QString, locale);
        // Set before the window opens, because the values are read and turned into text during the
        // load.
        QLocale::setDefault(QLocale(locale));
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        QVERIFY(form->pc->isVisible());
        QVERIFY(form->btOk->isEnabled());
        QVERIFY(form->btQuelStd->isEnabled());
        QCOMPARE(form->cb_MainMenu->checkState(), Qt::Checked);
        QCOMPARE(form->cb_StartSplash->checkState(), Qt::Unchecked);
        QCOMPARE(form->cb_MissionEdit->checkState(), Qt::Unchecked);
        QCOMPARE(form->cb_CameraRestriction->checkState(), Qt::Checked);
        QCOMPARE(form->cb_SightMapEnable->checkState(), Qt::PartiallyChecked);
        QCOMPARE(form->cb_FullScreen->checkState(), Qt::Checked);
        // The text ends in a bare point. The same form goes into the file: slider position 2 is
        // saved as "GameSpeed=2." in the tests below.
        QCOMPARE(form->cb_GameSpeed->text(), QStringLiteral("1."));
        QCOMPARE(form->tb_GameSpeed->value(), 1);
        QCOMPARE(form->edAnSpd->text(), QStringLiteral("0.8"));
        // The animation slider runs against its value: position 2 stands for 0.8, 5 for 0.2 and 6
        // for 0.0, a step of 0.2 downwards for each position.
        QCOMPARE(form->bt_MenuAnimationSpeedFactor->value(), 2);
        // The list depends on config.ini: catalogueEdgeCases removes that file and gets the
        // current resolution as the single entry.
        QCOMPARE(Items(form->cb_Resolution),
                 (QStringList{"640x480", "800x600", "1024x768", "1152x864", "1280x1024", "1600x1200"}));
        QCOMPARE(form->cb_Resolution->currentText(), QStringLiteral("1024x768"));
        QCOMPARE(Items(form->cbLang), (QStringList{"English", "French", "German", "Italiano"}));
        QCOMPARE(form->cbLang->currentText(), QStringLiteral("German"));
    }

    // Compares the whole saved file byte for byte, so a change in line ends, key order or the
    // treatment of unknown lines shows up here.
    void saveGolden() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // The input mixes what a rewrite could easily disturb: a comment, a line ending in a bare
        // \n among \r\n lines, an unknown key, a section the window has no part in, and a last
        // line without a line end. Several known keys are left out so that the save has to add
        // them.
        TestPrefix::write(Options(p),
                          "; head\r\n[Game]\r\nMainMenu=1\r\nStartSplash=0\nGameSpeed=0.5\r\nOther=x\r\n\r\n"
                          "[Graphics]\r\nScreenSizeX=1024\r\nScreenSizeY=768\r\n\r\n[Sound]\r\nVol=3");
        // Read before the window opens, so the comparison at the end also catches a hive written
        // during the load.
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        const QByteArray system = TestPrefix::read(p.root() + "/system.reg");
        auto form = OpenWindow();
        // 0.5 is the lowest of the three speeds used in these tests: 0.5 sits at position 0, "1."
        // at 1 and "2." at 2.
        QCOMPARE(form->tb_GameSpeed->value(), 0);
        QCOMPARE(form->edAnSpd->text(), QStringLiteral("1.0")); // missing key: "1."
        form->show();
        // A click without a position lands in the middle of the widget, which can lie beyond the
        // box and its label, where a check box does not react. The point (5, 8) is near the left
        // edge, on the indicator.
        QTest::mouseClick(form->cb_StartSplash, Qt::LeftButton, {}, QPoint(5, 8));
        form->tb_GameSpeed->setValue(2);
        form->bt_MenuAnimationSpeedFactor->setValue(6);
        QCOMPARE(form->cb_GameSpeed->text(), QStringLiteral("2."));
        QCOMPARE(form->edAnSpd->text(), QStringLiteral("0.0"));
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        // Existing keys are changed in place and keep their own line end: StartSplash goes from 0
        // to 1 and still ends in \n. Keys the file lacked go to the end of their section but
        // before its blank line, so MissionEdit follows Other=x and FullScreen follows
        // ScreenSizeY. "Vol=3" still has no line end.
        QCOMPARE(
            TestPrefix::read(Options(p)),
            QByteArray(
                "; "
                "head\r\n[Game]\r\nMainMenu=1\r\nStartSplash=1\nGameSpeed=2.\r\nOther=x\r\nMissionEdit=0\r\n"
                "CameraRestriction=1\r\nControlFpEnable=0\r\nSightMapEnable=0\r\nEnableReplay=1\r\n\r\n"
                "[Graphics]\r\nScreenSizeX=1024\r\nScreenSizeY=768\r\nFullScreen=1\r\n"
                "MenuAnimationSpeedFactor=0.0\r\n\r\n[Sound]\r\nVol=3"));
        // Nothing changed in the registry bindings: the hives stay as they were.
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
        QCOMPARE(TestPrefix::read(p.root() + "/system.reg"), system);
    }

    // A second editor's "Speichern" while another one saves the same prefix waits a moment,
    // then says so and writes nothing.
    void anotherEditorSaving() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QByteArray before = TestPrefix::read(Options(p));
        auto form = OpenWindow();
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        form->tb_GameSpeed->setValue(2);
        {
            // The lock is held for this block. mouseClick returns after the click's handler has
            // run, so the whole waiting time of the save falls inside it, and the lock is free
            // again for the second click.
            LockHolder other(PrefixLockFile(p.root()));
            QTest::mouseClick(form->btOk, Qt::LeftButton);
        }
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Speichern"));
        QCOMPARE(boxes[0].Text, QString::fromUtf8("Ein anderes Quelvaris-Config speichert gerade in dieses "
                                                  "Wine-Präfix.\rBitte speichern Sie gleich noch einmal."));
        QCOMPARE(TestPrefix::read(Options(p)), before);
        // The refused save leaves the slider's new value in the window, so the same click now
        // succeeds without setting it again.
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        QVERIFY(TestPrefix::read(Options(p)).contains("GameSpeed=2."));
    }

    // What the load says of a save cut off before its renames: the options file changed since
    // keeps its content and is named; while Wine runs, nothing is carried out, and a save
    // meanwhile writes nothing of what the waiting save holds; a hive that cannot take the
    // waiting save's values (the disk full) is named, and the save waits for the next start.
    void interruptedSaveAtLoad_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the options file changed since") << "options";
        QTest::newRow("Wine runs in the prefix") << "wine";
        QTest::newRow("the disk full while the values are set in Wine's hive") << "full";
    }
    // A child process commits a save that gets stuck and then ends, leaving it unfinished in the
    // state folder. The parent changes the prefix as the row demands and opens the window, whose
    // load takes up the waiting save.
    void interruptedSaveAtLoad() {
        QFETCH(QString, meanwhile);
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QString blocked = GameDir(p) + QStringLiteral("/neu.ini"), user = p.root() + "/user.reg";
        // Set before the fork so that the child inherits it.
        SetWinePrefix(p.root());
        const pid_t child = ::fork();
        if (child == 0) {
            // The child leaves through _exit, which runs no destructors: the transaction gets no
            // chance to tidy up, as in a crash, and the child does not run on into the parent's
            // tests.
            SaveTransaction save(SaveScope{p.root(), {}}, WineRecoveryHooks());
            if (save.Begin(0, nullptr) != SaveTransaction::Start::Ready) ::_exit(1);
            // The order of the Add calls matters: the commit renames this file first, and its
            // failure keeps the options file from being replaced.
            save.Files().Add(blocked, {QByteArrayView("[A]\r\n")});
            save.Files().Add(Options(p), {QByteArrayView("[Game]\r\nGameSpeed=2.\r\n")});
            if (meanwhile == "full") {
                save.Files().Add(user, {GameUserReg("\"Locale\"=\"Danish\"\n")});
                // Records the single value besides the hive's full content. If Wine has rewritten
                // the hive since, recovery can set just Locale in the newer file; the checks at
                // the end of this row find "Danish" next to the ProfileName that Wine wrote.
                save.Files().RecordValue(user, false,
                                         QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf"),
                                         QStringLiteral("Locale"), QStringLiteral("Danish"));
            }
            // A rename cannot put a plain file in the place of a folder.
            QDir().mkdir(blocked); // its rename fails, and the commit stops before the options file
            save.Commit(nullptr);
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
        // With the folder gone the recovery can place the file, so what happens in each row
        // depends on the change made below alone.
        QDir().rmdir(blocked);
        // The 8000 bytes of padding push the hive over the limit of 4096 set below, so rewriting
        // it fails, while the waiting options file, at 22 bytes, is far under it.
        const QByteArray wineHive =
            GameUserReg("\"Locale\"=\"German\"\n\"ProfileName\"=\"Wine\"\n\"Padding\"=\"" +
                        QByteArray(8000, 'p') + "\"\n");
        if (meanwhile == "options")
            TestPrefix::write(Options(p), "[Game]\r\nGameSpeed=0.5\r\n"); // the game wrote it
        if (meanwhile == "full") TestPrefix::write(user, wineHive);
        // Read after the changes above, so it is the state the load finds and, in the first two
        // rows, has to leave alone.
        const QByteArray options = TestPrefix::read(Options(p));
        // Held from before the load until the reset at the end, so both the load and the attempted
        // save meet a running Wine server.
        std::optional<LockHolder> server;
        if (meanwhile == "wine") server.emplace(WineServerLockFile(p.root()));
        std::unique_ptr<TForm1> form;
        {
            std::optional<FileSizeLimit> full;
            // The limit covers the load and is lifted with the block, which lets the second start
            // further down write the hive.
            if (meanwhile == "full") full.emplace(4096);
            form = OpenWindow();
        }
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Speichern"));
        if (meanwhile == "wine") {
            QCOMPARE(boxes[0].Text, WineRunningAtLoadText({}));
            // The first file of the waiting save is absent as well, so the recovery was put off as
            // a whole and not just for the options file.
            QVERIFY(!QFileInfo::exists(blocked));
            form->tb_GameSpeed->setValue(2);
            QTest::mouseClick(form->btOk, Qt::LeftButton);
            const auto held = MsgBoxSeam::TakeBoxes();
            QCOMPARE(held.size(), 1);
            QCOMPARE(held[0].Style, MsgError);
            QCOMPARE(
                held[0].Text,
                QString::fromUtf8(
                    "Ein früher unterbrochenes Speichern wartet, bis Wine in diesem Wine-Präfix "
                    "beendet ist. Bis dahin gehören ihm diese Dateien, darum wurde nichts "
                    "gespeichert:\r") +
                    QFileInfo(Options(p)).canonicalFilePath() +
                    QStringLiteral("\rBitte beenden Sie Wine und starten Sie Quelvaris-Config dann erneut."));
            // Neither the slider's 2 nor the waiting save's content has reached the file. Both
            // would write "GameSpeed=2.", so the comparison is with the full bytes read before.
            QCOMPARE(TestPrefix::read(Options(p)), options);
        } else if (meanwhile == "options") {
            QCOMPARE(boxes[0].Text,
                     QString::fromUtf8(
                         "Ein unterbrochenes Speichern wurde nachgeholt, aber diese Dateien hat "
                         "inzwischen ein anderes Programm geändert. Sie behalten dessen Stand; was das "
                         "unterbrochene Speichern darin ändern sollte, fehlt:\r") +
                         QFileInfo(Options(p)).canonicalFilePath());
            // Recovery decides file by file: this one is unchanged since the cut-off and gets its
            // content, although the options file is passed over.
            QCOMPARE(TestPrefix::read(blocked), QByteArray("[A]\r\n"));
            QCOMPARE(TestPrefix::read(Options(p)), options);
        } else {
            QCOMPARE(boxes[0].Style, MsgError);
            QCOMPARE(boxes[0].Text,
                     QString::fromUtf8(
                         "Ein unterbrochenes Speichern konnte nicht nachgeholt werden, diese Dateien "
                         "konnten nicht geschrieben werden:\r") +
                         QFileInfo(user).canonicalFilePath() +
                         QString::fromUtf8(
                             ": die Datei wird zu groß\rEs wird beim nächsten Start erneut versucht."));
            // The failed write leaves the hive whole, not cut at 4096 bytes, and the options file
            // is still brought up to date.
            QCOMPARE(TestPrefix::read(user), wineHive);
            QVERIFY(TestPrefix::read(Options(p)).contains("GameSpeed=2."));
            // The next start sets the values.
            form.reset();
            // The old window is destroyed first. Assigning alone would build the new one while the
            // old one still lived, which is not what a restart does.
            form = OpenWindow();
            QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
            QVERIFY(TestPrefix::read(user).contains("\"Locale\"=\"Danish\""));
            QVERIFY(TestPrefix::read(user).contains("\"ProfileName\"=\"Wine\""));
        }
        // Released before its folder under /tmp is removed. The path is worked out anew from the
        // prefix, which therefore still has to exist here.
        server.reset();
        if (meanwhile == "wine") QDir(QFileInfo(WineServerLockFile(p.root())).path()).removeRecursively();
    }

    // Where no save can be protected (the state folder cannot be made), "Speichern" asks first,
    // No the default; without a yes nothing is written.
    void unprotectedSaveAsks() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        const QByteArray before = TestPrefix::read(Options(p));
        const QString state = SaveStateFolder();
        // Nobody can create folders under /proc, not even root, so this fails whatever user runs
        // the tests. It is set after the window has opened, so the load still had a usable state
        // folder.
        SetSaveStateFolder(QStringLiteral("/proc/no-such-folder/quelvaris-config"));
        form->tb_GameSpeed->setValue(2);
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Speichern"));
        QCOMPARE(boxes[0].Style, MsgWarnYesNo);
        QCOMPARE(boxes[0].Text,
                 QString::fromUtf8(
                     "Quelvaris-Config kann dieses Speichern nicht absichern: der Ordner "
                     "/proc/no-such-folder/quelvaris-config kann nicht benutzt werden (nicht "
                     "vorhanden).\rWird es unterbrochen (Absturz, Stromausfall), können Dateien teils "
                     "neu und teils alt sein, und ein zweites Quelvaris-Config könnte zugleich in "
                     "dieses Wine-Präfix schreiben.\rTrotzdem speichern?"));
        // No answer was queued, so the question got its default, No. The folder check that follows
        // looks for hidden temporary files the refused save might have left.
        QCOMPARE(TestPrefix::read(Options(p)), before);
        QCOMPARE(QDir(GameDir(p)).entryList({".*.qv*"}, QDir::Files | QDir::Hidden), QStringList());
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        boxes = MsgBoxSeam::TakeBoxes();
        // The question comes again for the second save and this time gets the queued yes; no
        // further box follows it.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(TestPrefix::read(Options(p)).contains("GameSpeed=2."));
        // The state folder is global to the process, so the one found at the start is put back.
        SetSaveStateFolder(state);
    }

    void resolutionTypedAndSaved() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        QCOMPARE(Resolution.Text, QStringLiteral("1024x768"));
        form->cb_Resolution->setFocus();
        form->cb_Resolution->lineEdit()->selectAll();
        // Typing replaces the selected text. Spaces do not count: "800 x 6" is judged as 800x6
        // and, with two more digits, as 800x600.
        QTest::keyClicks(form->cb_Resolution->lineEdit(), QStringLiteral("800 x 6"));
        QCOMPARE(Resolution.Text, QStringLiteral("1024x768")); // "800x6" not taken
        QTest::keyClicks(form->cb_Resolution->lineEdit(), QStringLiteral("00"));
        QCOMPARE(Resolution.Text, QStringLiteral("800x600")); // taken at the keystroke that completed it
        QCOMPARE(Resolution.X, QStringLiteral("800"));
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        const QByteArray saved = TestPrefix::read(Options(p));
        QVERIFY(saved.contains("ScreenSizeX=800\r\nScreenSizeY=600\r\n"));
    }

    void resolutionWithoutScreenSize() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // The lower-case key is still found, as key names are compared without regard to case. The
        // height is absent, so the text is the width and the "x" with nothing behind it.
        const QByteArray file = "[Game]\r\nMainMenu=1\r\n[Graphics]\r\nscreensizex=1024\r\n";
        TestPrefix::write(Options(p), file);
        auto form = OpenWindow();
        QCOMPARE(form->cb_Resolution->currentText(), QStringLiteral("1024x"));
        // Six resolutions of the catalogue plus the file's own "1024x", which is not among them.
        QCOMPARE(form->cb_Resolution->count(), 7);
        TestPrefix::write(Options(p), "[Game]\r\n");
        // Loads again into the open window, this time with neither size in the file, so both
        // halves are empty and just the "x" is left.
        QVERIFY(form->LoadGameOptions());
        QCOMPARE(Resolution.Text, QStringLiteral("x"));
        QCOMPARE(form->cb_Resolution->currentText(), QStringLiteral("x"));
        QCOMPARE(form->cb_Resolution->itemText(form->cb_Resolution->count() - 1), QStringLiteral("x"));
        QVERIFY(form->SaveGameOptions());
        // Unlike the options in saveGolden, an absent screen size is not filled in with a default:
        // empty halves write no key.
        QVERIFY(!TestPrefix::read(Options(p)).contains("ScreenSize"));
    }

    void writeProtectedOptions() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        const QByteArray before = TestPrefix::read(Options(p));
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        // Saves replace files by renaming, and a rename does not look at the mode of the file it
        // replaces. The refusal therefore has to come from the program's own look at the write
        // permission.
        TestPrefix::setMode(Options(p), 0444);
        form->cbLang->setCurrentIndex(0);
        // Setting the index in code does not run the handler for a user's pick, so the binding is
        // set by hand to give the registry something to save.
        RegData.Locale.Value = QStringLiteral("English");
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Hinweis"));
        QCOMPARE(boxes[0].Text, QStringLiteral("Konnte Ini-Datei nicht schreiben:\rDatei: ") + kOptionsWin);
        QCOMPARE(boxes[0].Style, MsgInfo);
        QCOMPARE(boxes[1].Caption, QStringLiteral("Speichern"));
        QCOMPARE(boxes[1].Text, QStringLiteral("Speichern war nicht erfolgreich..."));
        QCOMPARE(TestPrefix::read(Options(p)), before);
        // The options file comes first in the save. Its failure stops the registry part, so the
        // new Locale has not reached the hive.
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
    }

    // A file that cannot be written, each in its turn: the files before it in the save's order
    // are saved, none after it (the profiles are saved whatever the options and the registry
    // gave), and the boxes are those of a single failing write.
    void failureWhilePreparing_data() {
        // The four bool columns say whether that changed value has to be in its file afterwards,
        // and profilesSaved how many profiles, counted from the first, have their new number. The
        // boxes are compared by caption and in order.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("options");
        QTest::addColumn<bool>("locale");
        QTest::addColumn<bool>("installPath");
        QTest::addColumn<bool>("profileName");
        QTest::addColumn<int>("profilesSaved");
        QTest::addColumn<QStringList>("boxes");
        const QString again = QStringLiteral("Speichern");
        QTest::newRow("options file")
            << "Quelvaris.ini" << false << false << false << false << 3 << QStringList{"Hinweis", again};
        QTest::newRow("user.reg") << "user.reg" << true << false << false << false << 3
                                  << QStringList{"Zugriff auf Registry [Sprache]", again};
        // Locale and ProfileName share user.reg but are separate steps with system.reg between
        // them: when system.reg fails, Locale is saved and ProfileName is not.
        QTest::newRow("system.reg") << "system.reg" << true << true << false << false << 3
                                    << QStringList{"Zugriff auf Registry [Install-Dir]", again};
        QTest::newRow("system.reg on a full disk")
            << "full disk" << true << true << false << false << 3
            << QStringList{"Zugriff auf Registry [Install-Dir]", again};
        // The first profile is written, the second fails and the third is not tried. Options and
        // registry are through by then, and the closing "Speichern" box does not appear.
        QTest::newRow("second profile")
            << "profile" << true << true << true << true << 1 << QStringList{"Quelvaris-Config"};
    }
    void failureWhilePreparing() {
        QFETCH(QString, failing);
        QFETCH(bool, options);
        QFETCH(bool, locale);
        QFETCH(bool, installPath);
        QFETCH(bool, profileName);
        QFETCH(int, profilesSaved);
        QFETCH(QStringList, boxes);
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // A system.reg far larger than every other file of the save.
        const QString system = p.root() + "/system.reg";
        // 200000 bytes of padding against the limit of 100000 set below: in the full disk row
        // system.reg cannot be rewritten, while the other files stay under the limit.
        TestPrefix::write(system, TestPrefix::read(system) + "\n[Software\\\\Padding] 1\n\"x\"=\"" +
                                      QByteArray(200000, 'p') + "\"\n");
        auto form = OpenWindow();
        form->cb_MainMenu->setCheckState(Qt::Unchecked);
        RegData.Locale.Value = QStringLiteral("French");
        // Differs from the demo's path in case alone, so it still names the same folder, and a
        // search for "GAMES" tells whether the value was written.
        RegData.InstallPath.Value = QStringLiteral("C:\\GAMES\\Quelvaris\\");
        RegData.ProfileName.Value = QStringLiteral("Neu");
        // Moves each profile off the number it was loaded with, so each has a change to save and
        // to look for.
        for (int i = 0; i < 3; ++i)
            Profiles[i].CurrentNumber = Profiles[i].LoadedNumber + 7;
        const QString saves = GameDir(p) + "/Resource/Saves/";
        // Modes are changed after the window has opened, so the load is undisturbed and the
        // failure falls in the save.
        if (failing == QStringLiteral("Quelvaris.ini")) TestPrefix::setMode(Options(p), 0444);
        if (failing.endsWith(QStringLiteral(".reg"))) TestPrefix::setMode(p.root() + u'/' + failing, 0444);
        if (failing == QStringLiteral("profile"))
            TestPrefix::setMode(saves + Profiles[1].Directory + "/data", 0444);
        {
            std::optional<FileSizeLimit> full;
            if (failing == QStringLiteral("full disk")) full.emplace(100000);
            QTest::mouseClick(form->btOk, Qt::LeftButton);
        }
        QStringList captions;
        for (const auto& box : MsgBoxSeam::TakeBoxes())
            captions << box.Caption;
        QCOMPARE(captions, boxes);
        QCOMPARE(TestPrefix::read(Options(p)).contains("MainMenu=0"), options);
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        QCOMPARE(user.contains("\"Locale\"=\"French\""), locale);
        QCOMPARE(user.contains("\"ProfileName\"=\"Neu\""), profileName);
        QCOMPARE(TestPrefix::read(system).contains("GAMES"), installPath);
        // With profilesSaved at 1, index 0 has to contain its new number and indexes 1 and 2 must
        // not.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(TestPrefix::read(saves + Profiles[i].Directory + "/data")
                         .contains("lastMissionNumber=" + QByteArray::number(Profiles[i].CurrentNumber)),
                     i < profilesSaved);
        // Nothing of the save is left behind.
        for (const QString& dir : {p.root(), GameDir(p)})
            QCOMPARE(QDir(dir).entryList({".*.qv*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void missingOptionsFile() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QFile::remove(Options(p));
        auto form = OpenWindow();
        auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Fehler"));
        QCOMPARE(boxes[0].Text, QStringLiteral("Ini-Datei nicht gefunden: ") + kOptionsWin);
        QCOMPARE(boxes[0].Style, MsgError);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quelvaris-Config [040617.1518]"));
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Games\\Quelvaris\\"));
        // The window still opens, but the pages are hidden and the buttons that would work on the
        // file are disabled.
        QVERIFY(form->pc->isHidden());
        QVERIFY(!form->btOk->isEnabled());
        QVERIFY(!form->btQuelStd->isEnabled());
        QVERIFY(form->btCreateReg->isHidden());
        // Saving without the file writes nothing, not even the registry.
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        RegData.Locale.Value = QStringLiteral("French");
        // Called directly because btOk is disabled and a click on it would do nothing. The save
        // has to refuse by itself and must not create the file.
        QVERIFY(!form->SaveGameOptions());
        boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Fehler"));
        QVERIFY(!QFileInfo::exists(Options(p)));
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
    }

    void badGameSpeedText() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // Both values are present but are not numbers. Each gives its own box, the game speed
        // first, and falls back to the text used for an absent key: "1." and "1.0".
        TestPrefix::write(Options(p),
                          "[Game]\r\nGameSpeed=1.2.3\r\n[Graphics]\r\nMenuAnimationSpeedFactor=abc\r\n");
        auto form = OpenWindow();
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].Caption, QStringLiteral("CheckGameSpeedSlider"));
        // The message shows the text with its points turned into commas, so "1.2.3" from the file
        // appears as "1,2,3".
        QCOMPARE(boxes[0].Text, QStringLiteral("'1,2,3' ist kein gültiger Gleitkommawert\r\rWert = 1,2,3"));
        QCOMPARE(boxes[1].Caption, QStringLiteral("AniWertToArrayWert"));
        QCOMPARE(form->cb_GameSpeed->text(), QStringLiteral("1."));
        QCOMPARE(form->edAnSpd->text(), QStringLiteral("1.0"));
        QVERIFY(form->pc->isVisible());
    }

    void languages() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QString loc = GameDir(p) + QStringLiteral("/Resource/LocData/");
        QDir(loc).removeRecursively();
        for (const char* d : {"German", "english", "French", "Locked", ".Hidden"})
            QDir().mkpath(loc + d);
        // A folder without write permission is left out of the list, like the hidden folder and
        // the plain file Spanish.
        TestPrefix::setMode(loc + "Locked", 0555);
        TestPrefix::write(loc + "Spanish", "a file");
        TestPrefix::write(p.root() + "/user.reg",
                          GameUserReg("\"Locale\"=\"german\"\n\"ProfileName\"=\"Kai\"\n"));
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        auto form = OpenWindow();
        // Sorted without regard to case; a plain byte order would put "english" last.
        QCOMPARE(Items(form->cbLang), (QStringList{"english", "French", "German"}));
        // The registry says "german" and the folder is called "German": the match ignores case,
        // and the binding keeps the registry's spelling.
        QCOMPARE(form->cbLang->currentText(), QStringLiteral("German"));
        QCOMPARE(RegData.Locale.Value, QStringLiteral("german")); // selecting ran no handler

        // The user's pick changes the binding only; the registry follows with Save.
        form->cbLang->setFocus();
        // A key press counts as the user's pick and runs the handler, unlike the selection made by
        // the load. One step up from German, the third entry, is French.
        QTest::keyClick(form->cbLang, Qt::Key_Up);
        QCOMPARE(form->cbLang->currentText(), QStringLiteral("French"));
        QCOMPARE(RegData.Locale.Value, QStringLiteral("French"));
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        QVERIFY(TestPrefix::read(p.root() + "/user.reg").contains("\"Locale\"=\"French\""));
    }

    void oneReplacementPerFileAndSave() {
        // A save that changes many values still replaces each file once, so a kill at any
        // moment leaves each file wholly old or wholly new.
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        form->show();
        // Each switch gets the state opposite to its default, so many keys of the options file
        // change in one save. Box is a pointer to a member, hence the ->* on the form.
        for (const TForm1::OptionSwitch& row : TForm1::OptionSwitches())
            (form.get()->*row.Box)->setCheckState(row.Default ? Qt::Unchecked : Qt::Checked);
        form->tb_GameSpeed->setValue(2);
        form->bt_MenuAnimationSpeedFactor->setValue(5);
        RegData.Locale.Value = QStringLiteral("French");
        RegData.ProfileName.Value = QStringLiteral("Neu");
        // Collects the names of files renamed into the two folders while the click runs. A failed
        // QVERIFY in the lambda leaves the lambda alone, and the test goes on with the comparison
        // below.
        const QStringList replaced = RenamedInto({p.root(), GameDir(p)}, [&] {
            QTest::mouseClick(form->btOk, Qt::LeftButton);
            QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        });
        // Two changed values went into user.reg, yet it appears once. system.reg is absent because
        // InstallPath was not changed.
        QCOMPARE(replaced, (QStringList{"Quelvaris.ini", "user.reg"}));
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        QVERIFY(user.contains("\"Locale\"=\"French\"") && user.contains("\"ProfileName\"=\"Neu\""));
        QVERIFY(TestPrefix::read(Options(p)).contains("MenuAnimationSpeedFactor=0.2"));
    }

    void catalogueEdgeCases() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QFile::remove(GameDir(p) + "/config.ini"); // no message, default LocDir
        auto form = OpenWindow();
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        QCOMPARE(Items(form->cbLang).size(), 4);
        // Without the catalogue the file's own resolution is still offered, so the current value
        // can be shown and kept.
        QCOMPARE(Items(form->cb_Resolution), QStringList{"1024x768"});
        TestPrefix::write(GameDir(p) + "/config.ini",
                          "[Main]\r\nLocDir=C:\\Games\\Quelvaris\\Resource\\LocData\r\n");
        // The game folder is put in front of the full Windows path, which gives a folder that does
        // not exist. The call returns false, and the four languages listed before are cleared
        // without a message.
        QVERIFY(!form->FillCatalogueLists()); // an absolute LocDir is still appended
        QCOMPARE(form->cbLang->count(), 0);
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
    }
};

// Supplies main with the application object the widgets need. The class with Q_OBJECT is defined
// in this .cpp, so moc's output has to be included here, after the class definition.
QTEST_MAIN(TestOptions)
#include "test_options.moc"
