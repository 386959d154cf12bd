/*
 * Checks how registry values are read from and written to the text hives of a Wine prefix, from
 * single escapes up to the bindings in RegData and the message boxes the player sees. A case
 * writes system.reg and user.reg, calls the functions and compares the values, the boxes and the
 * bytes left in the files. Several cases rewrite a hive from a thread or a second process during
 * the reading, or measure how many bytes are read. RegData is global and the boxes are recorded,
 * so init() resets both before every data row.
 */
#include "hivefixture.h"
#include "lockholder.h"
#include "os/pagedfile.h"
#include "pagecache.h"
#include "registry/regbindings.h"
#include "testprefix.h"
#include "tools/msgboxseam.h"
#include "tools/tools.h"
#include "wine/hivetext.h"
#include "wine/wineprocesses.h"
#include "wine/winregistry.h"
#include "winefixture.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

namespace {

// Box texts that several cases show, as the user reads them.
const QString kInstallPathNotFound =
    QString::fromUtf8("Paramter konnte nicht gelesen werden:\tPfad nicht gefunden!\r"
                      "\r"
                      "Key:\tHKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r"
                      "Var:\tINSTALL_PATH\r"
                      "\r"
                      "Vorgang wird abgebrochen!");
// The same text is expected for a running Wine server and for a full disk: this box tells which
// value failed, not why.
const QString kLocaleNotWritten =
    QString::fromUtf8("Paramter konnte nicht geschrieben werden:\tKonnte Daten für 'Locale' nicht setzen\r"
                      "\r"
                      "Key:\tHKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r"
                      "Var:\tLocale\r"
                      "\r"
                      "Vorgang wird abgebrochen!");

// Drops the two stamp lines of one key so the rest of a hive can be compared byte for byte.
QByteArray WithoutStamps(QByteArray hive, const QByteArray& keyHeader) {
    // A hive without the key comes back unchanged, so that a comparison then shows the whole
    // difference.
    const qsizetype at = hive.indexOf(keyHeader);
    if (at < 0) return hive;
    const qsizetype headerEnd = hive.indexOf('\n', at);
    // The key's header line must be followed directly by its #time line. Both are replaced by
    // fixed marks, and the text goes on from the line break that ended the second one.
    const qsizetype timeEnd = hive.indexOf('\n', headerEnd + 1);
    return hive.left(at) + keyHeader + "<stamp>\n<time>" + hive.mid(timeEnd);
}

} // namespace

namespace {
// The game's machine hive grown past `bytes` with keys in Wine's order before the game's.
// The bytes this process has read so far, as the kernel counts them; -1 when unknown.
qint64 BytesRead() {
    // The kernel's rchar counts the bytes returned by read calls, whether they came from disk or
    // from the page cache, so the figures do not depend on what is cached. Reading this file adds
    // a little to the count itself.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return qint64(-1);
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return qint64(-1);
}

// The counter starts at 0x10000000 so that it keeps eight digits, and the order of the text is
// then the order of the numbers. Keys are added until the filler alone reaches the size asked for.
QByteArray GrownGameSystemReg(qsizetype bytes) {
    QByteArray filler;
    for (int i = 0; filler.size() < bytes; ++i)
        filler += "\n[Software\\\\Classes\\\\CLSID\\\\{" + QByteArray::number(0x10000000 + i, 16) +
                  "}] 1797385621\n#time=1dd8cff58287904\n@=\"shell32.dll\"\n";
    QByteArray system = GameSystemReg();
    // Software\\Classes sorts before Software\\Wow6432Node, so inserting at this header keeps the
    // hive in order, which a search by halving depends on.
    system.insert(system.indexOf("\n[Software\\\\Wow6432Node"), filler);
    return system;
}
} // namespace

// The cases go from plain reading and writing through refused writes and damaged hives to large
// and changing ones, and end with a real Wine where one is installed.
class TestRegistry : public QObject {
    Q_OBJECT

    void writeHives(const TestPrefix& p, const QByteArray& system, const QByteArray& user) {
        // A null array leaves that hive alone. Cases use this to have a prefix without the file,
        // or to replace just one of the two later on.
        if (!system.isNull()) TestPrefix::write(p.root() + QStringLiteral("/system.reg"), system);
        if (!user.isNull()) TestPrefix::write(p.root() + QStringLiteral("/user.reg"), user);
    }

private slots:
    void initTestCase() { SetApplicationTitle(QStringLiteral("Quelvaris-Config")); }
    void init() {
        // Without the reset, a value read by an earlier row could pass for one read by this row.
        InitRegData();
        MsgBoxSeam::StartRecording();
    }
    void cleanup() { MsgBoxSeam::StopRecording(); }

    // The plain case: three bindings from two hives, without a box. The umlaut is stored as an
    // escape in user.reg, so decoding is covered too.
    void readAllBindings() {
        TestPrefix p;
        writeHives(p, GameSystemReg(), GameUserReg());
        QVERIFY(ReadRegData());
        QCOMPARE(RegData.InstallPath.Value, QStringLiteral("C:\\Games\\Quelvaris\\"));
        QCOMPARE(RegData.Locale.Value, QStringLiteral("German"));
        QCOMPARE(RegData.ProfileName.Value, QString::fromUtf16(u"M\u00e4dchen"));
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
    }

    // The bindings are read in the order install path, language, profile name. A failure of the
    // first two ends the reading with false, which is why those rows expect a single box; a
    // failure of the profile name is reported, but the result stays true.
    void readFailures_data() {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("boxes"); // caption, text, caption, text ...
        QTest::addColumn<QString>("profile");
        const QByteArray sys = GameSystemReg();
        const QByteArray usr = GameUserReg();
        // Takes out just the value's line. The key remains, so the message speaks of the variable
        // and not of the path.
        QByteArray noInstall = sys;
        noInstall.replace("\"INSTALL_PATH\"=\"C:\\\\Games\\\\Quelvaris\\\\\"\n", "");
        QTest::newRow("INSTALL_PATH missing")
            << noInstall << usr << "" << false
            << QStringList{"Zugriff auf Registry [Install-Dir]",
                           QString::fromUtf8(
                               "Paramter konnte nicht gelesen werden:\tVariable nicht vorhanden!\r"
                               "\r"
                               "Key:\tHKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris\r"
                               "Var:\tINSTALL_PATH\r"
                               "\r"
                               "Vorgang wird abgebrochen!")}
            << "";
        QByteArray noKey = sys;
        // Renaming the key in the file makes the path itself unknown, which gives the other
        // message.
        noKey.replace("Trevandolix", "Other");
        QTest::newRow("HKLM key missing")
            << noKey << usr << "" << false
            << QStringList{"Zugriff auf Registry [Install-Dir]", kInstallPathNotFound} << "";
        QTest::newRow("no system.reg")
            << QByteArray() << usr << "" << false
            << QStringList{"Zugriff auf Registry [Install-Dir]", kInstallPathNotFound} << "";
        // A hive that cannot be written is treated as if the key were missing, even though the
        // program is merely reading here.
        QTest::newRow("read-only system.reg")
            << sys << usr << "readonly-system" << false
            << QStringList{"Zugriff auf Registry [Install-Dir]", kInstallPathNotFound} << "";
        // The same holds when the hive is writable but its directory is not.
        QTest::newRow("read-only prefix directory")
            << sys << usr << "readonly-prefix" << false
            << QStringList{"Zugriff auf Registry [Install-Dir]", kInstallPathNotFound} << "";
        // The machine hive is fine in this row, so the install path is read and the first box is
        // the one for the language.
        QTest::newRow("language key missing")
            << sys << HiveFile(false, "win64", "\n[Software\\\\Other] 1\n\"x\"=\"y\"\n") << "" << false
            << QStringList{"Zugriff auf Registry [Sprache]",
                           QString::fromUtf8(
                               "Paramter konnte nicht gelesen werden:\tPfad nicht gefunden!\r"
                               "\r"
                               "Key:\tHKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r"
                               "Var:\tLocale\r"
                               "\r"
                               "Vorgang wird abgebrochen!")}
            << "";
        // The value exists but is a number. A wrong type has its own message, distinct from a
        // missing value.
        QTest::newRow("Locale as DWORD")
            << sys << GameUserReg("\"Locale\"=dword:00000407\n\"ProfileName\"=\"A\"\n") << "" << false
            << QStringList{"Zugriff auf Registry [Sprache]",
                           QString::fromUtf8(
                               "Paramter konnte nicht gelesen werden:\tUngültiger Datentyp für 'Locale'\r"
                               "\r"
                               "Key:\tHKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r"
                               "Var:\tLocale\r"
                               "\r"
                               "Vorgang wird abgebrochen!")}
            << "";
        // The bracket after the type is not closed, so the value's name can be read but its data
        // cannot.
        QTest::newRow("Locale malformed")
            << sys << GameUserReg("\"Locale\"=str(2:\"x\"\n\"ProfileName\"=\"A\"\n") << "" << false
            << QStringList{"Zugriff auf Registry [Sprache]",
                           QString::fromUtf8(
                               "Paramter konnte nicht gelesen werden:\tKonnte Daten für 'Locale' nicht "
                               "holen\r"
                               "\r"
                               "Key:\tHKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r"
                               "Var:\tLocale\r"
                               "\r"
                               "Vorgang wird abgebrochen!")}
            << "";
        // The last line of the text differs from the rows above: the program carries on, with an
        // empty profile name.
        QTest::newRow("ProfileName missing")
            << sys << GameUserReg("\"Locale\"=\"German\"\n") << "" << true
            << QStringList{"Zugriff auf Registry [Profil-Name]",
                           QString::fromUtf8(
                               "Paramter konnte nicht gelesen werden:\tVariable nicht vorhanden!\r"
                               "\r"
                               "Key:\tHKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r"
                               "Var:\tProfileName\r"
                               "\r"
                               "Vorgang wird fortgesetzt...")}
            << "";
        // Value names match in any letter case, an expandable string is accepted like a plain one,
        // and an empty name is a valid value that causes no box.
        QTest::newRow("empty string, expand string")
            << sys << GameUserReg("\"locale\"=str(2):\"%Lang%\"\n\"profilename\"=\"\"\n") << "" << true
            << QStringList{} << "";
        // Strings may also be stored as bytes, two for each character with the low one first:
        // 41,00 42,00 43,00 gives "ABC", and the pair 00,00 ends the text. The data continues on a
        // second line after the backslash.
        QTest::newRow("hex(1) up to NUL")
            << sys
            << GameUserReg("\"Locale\"=hex(2):47,00,00,00,48,00\n\"ProfileName\"=hex(1):41,00,42,00,\\\n  "
                           "43,00,00,00\n")
            << "" << true << QStringList{} << "ABC";
        // Binary data would be the wrong type for a string, but with no bytes at all it reads as
        // an empty text.
        QTest::newRow("binary of size 0 reads empty")
            << sys << GameUserReg("\"Locale\"=\"x\"\n\"ProfileName\"=hex:\n") << "" << true << QStringList{}
            << "";
        // In a 32-bit prefix the key lies directly below Software, without the Wow6432Node step.
        QTest::newRow("32-bit prefix, no redirection")
            << HiveFile(true, "win32",
                        "\n[Software\\\\Trevandolix\\\\Quelvaris] 1\n\"INSTALL_PATH\"=\"D:\\\\Q\"\n")
            << usr << "" << true << QStringList{} << QString::fromUtf16(u"M\u00e4dchen");
        // The same key in a 64-bit prefix is not found, because the search goes to the 32-bit view
        // and does not fall back to the plain path.
        QTest::newRow("64-bit prefix without Wow6432Node")
            << HiveFile(true, "win64",
                        "\n[Software\\\\Trevandolix\\\\Quelvaris] 1\n\"INSTALL_PATH\"=\"D:\\\\Q\"\n")
            << usr << "" << false << QStringList{"Zugriff auf Registry [Install-Dir]", kInstallPathNotFound}
            << "";
        // An exported .reg file has another first line and writes its keys with the root's name.
        // It is not taken for a hive, although the value is in it.
        QTest::newRow("other format")
            << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Trevandolix\\Quelvaris]\n\"INSTALL_"
                          "PATH\"=\"x\"\n")
            << usr << "" << false << QStringList{"Zugriff auf Registry [Install-Dir]", kInstallPathNotFound}
            << "";
    }
    void readFailures() {
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, user);
        QFETCH(QString, setup);
        QFETCH(bool, result);
        QFETCH(QStringList, boxes);
        QFETCH(QString, profile);
        TestPrefix p;
        writeHives(p, system, user);
        // The permissions are changed after the files are written, since neither step would work
        // the other way round.
        if (setup == QStringLiteral("readonly-system")) TestPrefix::setMode(p.root() + "/system.reg", 0444);
        if (setup == QStringLiteral("readonly-prefix")) TestPrefix::setMode(p.root(), 0555);
        QCOMPARE(ReadRegData(), result);
        QStringList shown;
        for (const ShownBox& b : MsgBoxSeam::TakeBoxes()) {
            // Captions and texts go into one flat list, so a missing, additional or swapped box
            // shows up in a single comparison.
            shown << b.Caption << b.Text;
            QCOMPARE(b.Style, MsgError);
        }
        QCOMPARE(shown, boxes);
        // After a failed read the profile name may not have been reached, so it is checked for
        // successful rows alone.
        if (result) QCOMPARE(RegData.ProfileName.Value, profile);
        // Gives the directory back its write permission, without which the files in it could not
        // be deleted afterwards.
        if (setup == QStringLiteral("readonly-prefix")) TestPrefix::setMode(p.root(), 0755);
    }

    // Covers a write from start to end: what counts as a change, which bytes change, how the key's
    // stamps are set, and whether the result can be read again.
    void writeBinding() {
        TestPrefix p;
        writeHives(p, GameSystemReg(), GameUserReg());
        const QString userReg = p.root() + QStringLiteral("/user.reg");
        const QString systemReg = p.root() + QStringLiteral("/system.reg");
        QVERIFY(ReadRegData());
        const QByteArray before = TestPrefix::read(userReg);

        // Equal text: nothing written, not even the stamp.
        QVERIFY(WriteRegValue(RegData.Locale));
        // The install path lives in the other hive, so both files are checked for being untouched.
        QVERIFY(WriteRegValue(RegData.InstallPath));
        QCOMPARE(TestPrefix::read(userReg), before);
        QCOMPARE(TestPrefix::read(systemReg), GameSystemReg());

        // A difference in letter case alone is written; only the key's lines change.
        RegData.Locale.Value = QStringLiteral("german");
        QVERIFY(WriteRegValue(RegData.Locale));
        // Combines the characters that need care when written: an umlaut, quotes and a backslash
        // at the very end.
        RegData.ProfileName.Value = QString::fromUtf16(u"J\u00f6rg \"1\"\\");
        QVERIFY(WriteRegValue(RegData.ProfileName));
        const QByteArray after = TestPrefix::read(userReg);
        const QByteArray header = "[Software\\\\TREVANDOLIX\\\\Quelvaris\\\\Intf] ";
        QByteArray expected = before;
        expected.replace("\"Locale\"=\"German\"", "\"Locale\"=\"german\"");
        // The old name has the long form x00e4 because "d" follows, which is a hexadecimal digit;
        // the new one has the short xf6 because "r" is none.
        expected.replace("\"ProfileName\"=\"M\\x00e4dchen\"", "\"ProfileName\"=\"J\\xf6rg \\\"1\\\"\\\\\"");
        // Apart from the two stamps of this key, the file must match the old one with just the two
        // values replaced.
        QCOMPARE(WithoutStamps(after, header), WithoutStamps(expected, header));
        // The stamp stands twice: in seconds after the header's bracket, and as a hexadecimal
        // number in the #time line.
        const QRegularExpression stamp(QStringLiteral("\\] (\\d+)\n#time=([0-9a-f]+)\n"));
        const auto m = stamp.match(QString::fromLatin1(after.mid(after.indexOf(header))));
        QVERIFY(m.hasMatch());
        const qint64 seconds = m.captured(1).toLongLong();
        // A minute of tolerance allows for a slow machine while still showing that the stamp is
        // the current time.
        QVERIFY(qAbs(seconds - QDateTime::currentSecsSinceEpoch()) < 60);
        // The #time value counts steps of 100 nanoseconds since 1601, so dividing it by ten
        // million gives seconds; 11644473600 seconds lie between 1601 and 1970. Both stamps must
        // name the same second.
        QCOMPARE(m.captured(2).toULongLong(nullptr, 16) / 10000000ull, quint64(seconds) + 11644473600ull);

        // Clears the bindings first, so that the values compared below come from the file and not
        // from memory.
        InitRegData();
        QVERIFY(ReadRegData());
        QCOMPARE(RegData.ProfileName.Value, QString::fromUtf16(u"J\u00f6rg \"1\"\\"));
        QCOMPARE(RegData.Locale.Value, QStringLiteral("german"));
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
    }

    // The values vanish from the hive between loading and saving, as when another program removes
    // them.
    void writeDeletedValue() {
        TestPrefix p;
        writeHives(p, GameSystemReg(), GameUserReg());
        QVERIFY(ReadRegData());
        // The key itself stays, with no values in it, so the message is about the variable and not
        // about the path.
        const QByteArray withoutValues = GameUserReg("");
        writeHives(p, QByteArray(), withoutValues);
        RegData.ProfileName.Value = QStringLiteral("Neu");
        // A write follows the same rule as a read: trouble with the profile name is reported but
        // returns true, while trouble with the language returns false.
        QVERIFY(WriteRegValue(RegData.ProfileName)); // may go on
        RegData.Locale.Value = QStringLiteral("French");
        QVERIFY(!WriteRegValue(RegData.Locale));
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].Text,
                 QString::fromUtf8("Paramter konnte nicht geschrieben werden:\tVariable nicht vorhanden!\r"
                                   "\r"
                                   "Key:\tHKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r"
                                   "Var:\tProfileName\r"
                                   "\r"
                                   "Vorgang wird fortgesetzt..."));
        QCOMPARE(boxes[1].Text,
                 QString::fromUtf8("Paramter konnte nicht geschrieben werden:\tVariable nicht vorhanden!\r"
                                   "\r"
                                   "Key:\tHKEY_CURRENT_USER\\Software\\TREVANDOLIX\\Quelvaris\\Intf\r"
                                   "Var:\tLocale\r"
                                   "\r"
                                   "Vorgang wird abgebrochen!"));
        // A missing value is not created by WriteRegValue(); the hive keeps its bytes.
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), withoutValues);
    }

    // The two layouts differ in where the server keeps its directory, and a server must be noticed
    // in both.
    void runningWineserverRefusesWrites_data() {
        QTest::addColumn<QString>("layout");
        QTest::newRow("upstream") << "upstream";
        QTest::newRow("debian") << "debian";
    }
    // Wine keeps the hives in memory while its server runs and writes them out itself later, so a
    // change made to the files meanwhile would be lost. The case shows that a write is refused
    // then, while reading goes on.
    void runningWineserverRefusesWrites() {
        QFETCH(QString, layout);
        TestPrefix p;
        writeHives(p, GameSystemReg(), GameUserReg());
        QVERIFY(ReadRegData());
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(p.root()).constData(), &st) == 0);
        // Wine names the server's directory after the device and inode of the prefix, both in
        // hexadecimal: device 0x801 and inode 0x1a2b give "server-801-1a2b".
        const QString server =
            QStringLiteral("server-%1-%2").arg(quint64(st.st_dev), 0, 16).arg(quint64(st.st_ino), 0, 16);
        QTemporaryDir tmp;
        QString dir;
        if (layout == QStringLiteral("upstream")) {
            // Here the parent directory carries the user's id and lies in /tmp, whatever TMPDIR
            // says.
            dir = QStringLiteral("/tmp/.wine-%1/").arg(::getuid()) + server;
        } else {
            // In this layout the parent is a directory with a random name below TMPDIR, and the
            // file "wineserver" in the prefix tells that name.
            qputenv("TMPDIR", QFile::encodeName(tmp.path()));
            TestPrefix::write(p.root() + QStringLiteral("/wineserver"), "wine-Ab12Cd\n");
            dir = tmp.path() + QStringLiteral("/wine-Ab12Cd/") + server;
        }
        QDir().mkpath(dir);
        const QByteArray before = TestPrefix::read(p.root() + "/user.reg");
        {
            // The lock is held until the block ends, and the block's end stands for the server's
            // exit.
            LockHolder lock(dir + QStringLiteral("/lock"));
            QVERIFY(WineServerRunning());
            RegData.Locale.Value = QStringLiteral("French");
            QVERIFY(!WriteRegValue(RegData.Locale));
            auto boxes = MsgBoxSeam::TakeBoxes();
            QCOMPARE(boxes.size(), 2); // first what to do, then which value failed
            QCOMPARE(boxes[0].Caption, QStringLiteral("Speichern"));
            QCOMPARE(boxes[0].Text,
                     QString::fromUtf8("Quelvaris oder ein anderes Windows-Programm dieses "
                                       "Wine-Präfixes läuft noch, darum können die Registry-Werte "
                                       "nicht geschrieben werden.\rBitte beenden Sie es und "
                                       "speichern Sie dann erneut."));
            QCOMPARE(boxes[1].Text, kLocaleNotWritten);
            // A program of the prefix, as Wine shows it: its Windows path as the first argument.
            QProcess game;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The slash at the end makes the text differ from the prefix path in use; the program
            // must be recognised as belonging to the prefix all the same.
            env.insert(QStringLiteral("WINEPREFIX"), p.root() + u'/');
            game.setProcessEnvironment(env);
            // "exec -a" gives the sleeping process the Windows path as its first argument, so no
            // real Wine is needed.
            game.start(QStringLiteral("bash"),
                       {"-c", "exec -a 'C:\\Games\\Quelvaris\\Quelvaris.exe' sleep 30"});
            QVERIFY(game.waitForStarted());
            // The shell needs a moment until it has replaced itself. The loop waits for that at
            // most 100 times 20 ms, about two seconds.
            for (int i = 0; i < 100 && RunningWinePrograms().isEmpty(); ++i)
                QTest::qWait(20);
            QVERIFY(!WriteRegValue(RegData.Locale));
            boxes = MsgBoxSeam::TakeBoxes();
            game.kill();
            game.waitForFinished();
            // Now that a program is found, the text names it, by its file name without the path.
            QCOMPARE(boxes[0].Text, QString::fromUtf8("In diesem Wine-Präfix läuft Quelvaris.exe noch, darum "
                                                      "können die Registry-Werte nicht geschrieben werden.\r"
                                                      "Bitte beenden Sie es und speichern Sie dann erneut."));
            QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), before);
            QVERIFY(ReadRegData()); // reading stays allowed
        }
        QVERIFY(!WineServerRunning()); // the lock file alone means nothing
        // The very write that was refused twice now succeeds, as the new value is still in
        // RegData.
        QVERIFY(WriteRegValue(RegData.Locale));
        QDir(dir).removeRecursively();
        qunsetenv("TMPDIR");
    }

    void diskFull() {
        TestPrefix p;
        QByteArray user = GameUserReg();
        // The padding brings the hive above the 4096 bytes allowed below, so writing it must fail
        // part of the way through.
        user += "\n[Software\\\\Padding] 1\n\"x\"=\"" + QByteArray(5000, 'p') + "\"\n";
        writeHives(p, GameSystemReg(), user);
        QVERIFY(ReadRegData());
        RegData.Locale.Value = QStringLiteral("French");
        {
            // The limit ends with this block, before the checks and the clean-up write or read
            // anything.
            const FileSizeLimit full(4096);
            QVERIFY(!WriteRegValue(RegData.Locale));
        }
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Text, kLocaleNotWritten);
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
        // The old hive is still whole and nothing half-written lies next to it.
        QCOMPARE(QDir(p.root()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"system.reg", "user.reg"}));
    }

    // Works on TRegistry directly and starts without a user.reg, so the first key has to bring the
    // file with it.
    void createKeys() {
        TestPrefix p;
        writeHives(p, GameSystemReg(), QByteArray());
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        QVERIFY(!reg.KeyExists(QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf")));
        QVERIFY(reg.CreateKey(QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf")));
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        // The new file begins like any user hive of a 64-bit prefix.
        QVERIFY(user.startsWith(HiveFile(false, "win64", "")));
        QVERIFY(reg.KeyExists(QStringLiteral("software\\trevandolix"))); // a parent exists
        QVERIFY(reg.KeyExists(QStringLiteral("SOFTWARE\\Trevandolix\\QUELVARIS\\intf")));
        // A name that is merely the beginning of a key's name is not a match.
        QVERIFY(!reg.KeyExists(QStringLiteral("Software\\TREVANDOLIX\\Quel")));
        QVERIFY(reg.CreateKey(QStringLiteral("Software\\TREVANDOLIX\\Quelvaris"))); // exists: nothing written
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
        QVERIFY(reg.OpenKey(QStringLiteral("software\\trevandolix\\quelvaris\\intf"), false));
        QVERIFY(!reg.ValueExists(QStringLiteral("Locale")));
        // Unlike WriteRegValue(), this call creates the value when it is missing.
        reg.WriteString(QStringLiteral("Locale"), QStringLiteral("German"));
        QVERIFY(reg.ValueExists(QStringLiteral("LOCALE")));
        QCOMPARE(reg.ReadString(QStringLiteral("locale")), QStringLiteral("German"));
        reg.CloseKey();
        // The key keeps the spelling it was created with.
        QVERIFY(TestPrefix::read(p.root() + "/user.reg")
                    .contains("[Software\\\\TREVANDOLIX\\\\Quelvaris\\\\Intf] "));

        // HKLM of a 64-bit prefix goes to the 32-bit view.
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // The caller names the plain path. The Wow6432Node step is put in below SOFTWARE, and the
        // rest keeps the caller's spelling.
        QVERIFY(reg.CreateKey(QStringLiteral("SOFTWARE\\Trevandolix\\Quelvaris\\1.00.000")));
        QVERIFY(TestPrefix::read(p.root() + "/system.reg")
                    .contains("\n[SOFTWARE\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris\\\\1.00.000] "));
        // Other roots have no keys.
        reg.SetRootKey(HKEY_USERS);
        QVERIFY(!reg.OpenKey(QStringLiteral("Software"), false));
    }

    void refusedCreates_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("read-only hive") << "readonly-hive";
        QTest::newRow("malformed hive") << "malformed";
        QTest::newRow("missing prefix") << "no-prefix";
    }
    // In all three setups the key must be refused with an exception that names it, and nothing on
    // disk may change.
    void refusedCreates() {
        QFETCH(QString, setup);
        TestPrefix p;
        QByteArray user = GameUserReg();
        // One line at the very end that is no registry line is enough to refuse the hive as a
        // whole.
        if (setup == QStringLiteral("malformed")) user += "this is no registry line\n";
        writeHives(p, GameSystemReg(), user);
        if (setup == QStringLiteral("readonly-hive")) TestPrefix::setMode(p.root() + "/user.reg", 0444);
        // Points the program at a directory that does not exist; the last check below makes sure
        // that it was not created on the way.
        if (setup == QStringLiteral("no-prefix")) SetWinePrefix(p.root() + "/gone");
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        try {
            reg.CreateKey(QStringLiteral("Software\\New"));
            // Reached when no exception comes; otherwise the case would pass without having tested
            // anything.
            QFAIL("not refused");
        } catch (const ERegistryException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Erzeugung von Schlüssel Software\\New misslungen"));
        }
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
        QVERIFY(!QFileInfo::exists(p.root() + "/gone"));
    }

    // A number escape is written as short as possible, unless the next character could be read as
    // a further digit; then it is padded to full length.
    void escapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("plain") << "German" << QByteArray("German");
        // "d" is a hexadecimal digit, so a short \\xe4 would swallow it and read as another
        // character. Four digits are the limit, hence 00e4.
        QTest::newRow("umlaut before hex digit")
            << QString::fromUtf16(u"M\u00e4dchen") << QByteArray("M\\x00e4dchen");
        QTest::newRow("umlaut before other") << QString::fromUtf16(u"J\u00f6rg") << QByteArray("J\\xf6rg");
        QTest::newRow("quote and backslash") << "C:\\a \"b\"" << QByteArray("C:\\\\a \\\"b\\\"");
        QTest::newRow("controls") << "a\tb\r\n\x1b" << QByteArray("a\\tb\\r\\n\\e");
        // Control characters without a letter of their own are written in octal. Before "x" a
        // single digit will do, but before "7" three are needed, or the two would read as \\17.
        QTest::newRow("octal") << QString::fromUtf16(u"\u0001x\u00017") << QByteArray("\\1x\\0017");
        QTest::newRow("euro") << QString::fromUtf16(u"\u20ac") << QByteArray("\\x20ac");
    }
    // One table serves both directions, so the writer and the reader cannot drift apart.
    void escapes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, escaped);
        QCOMPARE(EscapeRegText(text, "\""), escaped);
        qsizetype pos = 0;
        const QByteArray quoted = escaped + '"';
        QCOMPARE(UnescapeRegText(quoted, pos, '"'), text);
        // The reader stops on the closing quote and not behind it, so the caller can tell a closed
        // text from one that simply ended.
        QCOMPARE(pos, escaped.size());
    }

    // The reader accepts more than the writer produces: plain UTF-8 bytes, x41 and octal 101 (both
    // "A"), and an unknown escape, which gives its own letter, "q".
    void readerAcceptsRawUtf8AndShortHex() {
        qsizetype pos = 0;
        QCOMPARE(UnescapeRegText(QByteArray("J\xc3\xb6rg \\x41\\101\\q\""), pos, '"'),
                 QString::fromUtf16(u"J\u00f6rg AAq"));
    }

    // Damaged hives of different kinds. Whatever is wrong, the load must end with a message and
    // not with a crash or a made-up value.
    void badHives_data() {
        QTest::addColumn<QByteArray>("system");
        // The cut comes four characters into the last part of the key's name, so its header has no
        // closing bracket.
        QTest::newRow("truncated") << GameSystemReg().left(GameSystemReg().indexOf("Quelvaris]") + 4);
        QTest::newRow("unbalanced") << HiveFile(
            true, "win64",
            "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris 1\n\"INSTALL_PATH\"=\"x\"\n");
        QTest::newRow("nul bytes") << Bytes("WINE REGISTRY Version 2\n\0\0[\0]\n\"\0\"=\"");
        // A backslash stands directly before the bracket, and the value breaks off in the middle
        // of an escape without a closing quote.
        QTest::newRow("invalid escapes") << HiveFile(
            true, "win64",
            "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris\\] 1\n\"INSTALL_PATH\"=\"\\x\\");
        // A name of two million characters and a million backslashes show whether the reader copes
        // with size as well as with form.
        QTest::newRow("long line") << HiveFile(true, "win64",
                                               "\n[" + QByteArray(2 * 1024 * 1024, 'A') + "] 1\n\"" +
                                                   QByteArray(1024 * 1024, '\\') + "\n");
        QTest::newRow("garbage") << Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
    }
    void badHives() {
        QFETCH(QByteArray, system);
        TestPrefix p;
        writeHives(p, system, GameUserReg());
        QVERIFY(!ReadRegData());
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        // Which message appears depends on how far the reader gets: either the key is not
        // recognised, or it is and its value cannot be decoded.
        QVERIFY(boxes[0].Text.contains(QStringLiteral("Pfad nicht gefunden!")) ||
                boxes[0].Text.contains(QStringLiteral("Konnte Daten für 'INSTALL_PATH' nicht holen")));
        // A hive we cannot read whole is never rewritten.
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.CreateKey(QStringLiteral("SOFTWARE\\X")));
        // The damaged bytes stay exactly as they were, so nothing that could still be recovered
        // from them is lost.
        QCOMPARE(TestPrefix::read(p.root() + "/system.reg"), system);
    }

    // Found by fuzzing: a value's continuation line that holds only blanks.
    void newValueAfterBlankContinuation() {
        // The backslash announces another line, and that line is a single blank with no line break
        // after it, right at the end of the hive.
        const QByteArray before = HiveFile(true, "win64",
                                           "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris] 1794\n"
                                           "\"\xaf\xb1"
                                           "ALb\"=hex:01,02,\\\n ");
        HiveText hive(before);
        QVERIFY(hive.IsWellFormed());
        const QString key = QStringLiteral("Software\\Wow6432Node\\Trevandolix\\Quelvaris");
        hive.SetValue(key, std::make_pair(QStringLiteral("INSTALL_PATH"), QStringLiteral("C:\\Q")),
                      1797385621, 0);
        // A line break has to go in before the new value. Without it the value would stand on the
        // blank line and be read as part of the hexadecimal data.
        QVERIFY(hive.Data().endsWith("=hex:01,02,\\\n \n\"INSTALL_PATH\"=\"C:\\\\Q\""));
        QVERIFY(hive.IsWellFormed());
        const auto values = hive.Values(*hive.FindBlock(key));
        // The old value keeps its two bytes and the new one stands beside it as a second value.
        QCOMPARE(values.size(), 2);
        QCOMPARE(values[0].Data, QByteArray("\x01\x02"));
        QCOMPARE(values[1].Name, QStringLiteral("INSTALL_PATH"));
    }

    // A hive rewritten in place (cp over it, a backup restored) while the search and the load
    // read it: each reading gives the value or nothing, and the program lives on; once the
    // file is still, the value is read.
    void hiveRewrittenWhileRead() {
        TestPrefix p;
        // Four megabytes take long enough to write that readings meet the file half done.
        const QByteArray system = GrownGameSystemReg(4 * 1024 * 1024);
        writeHives(p, system, GameUserReg());
        const QByteArray file = QFile::encodeName(p.root() + "/system.reg");
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            while (!stop) {
                // Truncating on opening keeps the same file, unlike a rename, so a reader that has
                // it open sees it become empty and grow again.
                const int fd = ::open(file.constData(), O_WRONLY | O_TRUNC);
                for (qsizetype at = 0; fd >= 0 && at < system.size(); at += 65536)
                    if (::write(fd, system.constData() + at,
                                size_t(qMin<qsizetype>(65536, system.size() - at))) < 0)
                        break;
                if (fd >= 0) ::close(fd);
                // The pause leaves moments in which the file is complete; otherwise hardly any
                // reading could find the value.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // The writer ends however the readings end (a failed comparison returns at once).
        const auto ended = qScopeGuard([&] {
            stop = true;
            // The normal course joins the thread itself further down, so the guard must check
            // first: joining a second time would raise an error.
            if (writer.joinable()) writer.join();
        });
        const QString dir = QStringLiteral("C:\\Games\\Quelvaris\\");
        for (int i = 0; i < 300; ++i) {
            // Two ways lead to the value, the quick search and the load through TRegistry, and
            // both run against the writer.
            const auto searched = ReadMachineString(p.root(), kGameMachineKey, kInstallPathName);
            // Finding nothing is allowed here, but a value that is found must be the complete one.
            if (searched) QCOMPARE(*searched, dir);
            TRegistry reg;
            reg.SetRootKey(HKEY_LOCAL_MACHINE);
            if (reg.OpenKey(kGameMachineKey, false)) QCOMPARE(reg.ReadString(kInstallPathName), dir);
        }
        // How many readings found the value depends on how the machine shares its time between
        // the two; once the writer is done, every reading does.
        stop = true;
        writer.join();
        QCOMPARE(ReadMachineString(p.root(), kGameMachineKey, kInstallPathName), std::optional(dir));
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        QVERIFY(reg.OpenKey(kGameMachineKey, false));
        QCOMPARE(reg.ReadString(kInstallPathName), dir);
    }

    // A large hive in Wine's order: the load reads the few pages that hold the way to the key,
    // not the file (the bytes this process reads, as the kernel counts them).
    void largeHiveReadByPages() {
        TestPrefix p;
        // Sixteen megabytes of keys before the game's, against a limit of 256 KiB below, which is
        // one sixty-fourth of the file.
        const QByteArray system = GrownGameSystemReg(16 * 1024 * 1024);
        writeHives(p, system, GameUserReg());
        const qint64 before = BytesRead();
        QVERIFY(before >= 0);
        // Reads into a copy, which leaves the shared binding as init() set it.
        RegValType b = RegData.InstallPath;
        QVERIFY(ReadRegValue(b));
        QCOMPARE(b.Value, QStringLiteral("C:\\Games\\Quelvaris\\"));
        QCOMPARE(ReadMachineString(p.root(), kGameMachineKey, kInstallPathName), std::optional(b.Value));
        const qint64 read = BytesRead() - before;
        // The limit covers both readings together, the one through the binding and the direct
        // search.
        QVERIFY2(read < 256 * 1024, qPrintable(QString::number(read)));
    }

    // A search that starts near a place, as the search of many prefixes starts where the first
    // hive had the key: whatever the place, it finds what the search from the middle finds and
    // ends where it ends (where the key is or would be), with the key and without it.
    void searchFromNearby_data() {
        // The starting place is given relative to one of three points, since the key's own place
        // is not known until the hive has been searched.
        QTest::addColumn<bool>("withGame");
        QTest::addColumn<int>("from"); // 0: the key's place, 1: the hive's start, 2: its end
        QTest::addColumn<qint64>("offset");
        // Without the key the search still has a definite end, the place where the key would be,
        // so the same rows apply.
        for (const bool withGame : {true, false}) {
            const char* const key = withGame ? "with the key" : "without it";
            QTest::addRow("%s, at its place", key) << withGame << 0 << qint64(0);
            QTest::addRow("%s, a byte before", key) << withGame << 0 << qint64(-1);
            QTest::addRow("%s, a byte after", key) << withGame << 0 << qint64(1);
            QTest::addRow("%s, a key before", key) << withGame << 0 << qint64(-80);
            QTest::addRow("%s, a page after", key) << withGame << 0 << qint64(4096);
            // The key lies more than 600 KiB into the hive, so this start is still inside the
            // file, but far beyond the page that holds the key.
            QTest::addRow("%s, 300 KiB before", key) << withGame << 0 << qint64(-300 * 1024);
            QTest::addRow("%s, 700 KiB after", key) << withGame << 0 << qint64(700 * 1024);
            QTest::addRow("%s, the first byte", key) << withGame << 1 << qint64(0);
            QTest::addRow("%s, the last byte", key) << withGame << 2 << qint64(-1);
            // A place taken from a longer hive can lie behind this one's end, so it must be
            // accepted as a start too.
            QTest::addRow("%s, past the end", key) << withGame << 2 << qint64(100);
        }
    }
    void searchFromNearby() {
        QFETCH(bool, withGame);
        QFETCH(int, from);
        QFETCH(qint64, offset);
        TestPrefix p;
        const QString file = p.root() + QStringLiteral("/system.reg");
        const QByteArray hive = OrderedSystemReg("win64", withGame, 600 * 1024, 1024 * 1024);
        TestPrefix::write(file, hive);
        const QString key = QStringLiteral("Software\\Wow6432Node\\Trevandolix\\Quelvaris");
        // "near" works in both directions: it gives the place to start from, with -1 for the
        // middle, and afterwards holds the place where the search ended.
        auto search = [&](qint64& near) {
            PagedFile paged(file);
            const auto values = FindValuesQuickly(paged, key, 8192, &near);
            // Exactly one value is expected below the key; any other outcome counts as nothing
            // found.
            return values && values->size() == 1 ? std::optional(StringData(values->front().Data))
                                                 : std::optional<QString>();
        };
        qint64 place = -1;
        const auto plain = search(place);
        QCOMPARE(plain.has_value(), withGame);
        // The hive has 600 KiB of keys before the game's place, so an end outside this range means
        // that the search stopped at the wrong key.
        QVERIFY(place > 600 * 1024 && place < 700 * 1024);
        qint64 near = (from == 0 ? place : from == 1 ? 0 : hive.size()) + offset;
        QCOMPARE(search(near), plain);
        QCOMPARE(near, place);
    }

    // Started where another hive has the key (in proportion to their sizes, as the search of
    // many prefixes starts), the search finds what it finds from the middle and ends where that
    // ends, for every pair of unlike hives.
    void searchFromAnotherHive() {
        TestPrefix p;
        const QString file = p.root() + QStringLiteral("/system.reg");
        // Each pair holds a hive and whether the game's key is in it.
        const QList<std::pair<QByteArray, bool>> hives = UnlikeSystemRegs();
        auto search = [&](const QByteArray& hive, qint64& near) {
            TestPrefix::write(file, hive);
            return ReadMachineString(p.root(), kGameMachineKey, kInstallPathName, &near);
        };
        for (qsizetype s = 0; s < hives.size(); ++s) {
            qint64 place = -1;
            // The first search, from the middle, supplies the place that serves as the starting
            // point in the other hives.
            search(hives[s].first, place);
            QVERIFY(place > 0);
            for (qsizetype t = 0; t < hives.size(); ++t) {
                const QString pair = QStringLiteral("from hive %1 in hive %2").arg(s).arg(t);
                qint64 plainEnd = -1;
                // Searches from the middle again for the second hive; its value and its end are
                // the measure for the search started nearby.
                const auto plain = search(hives[t].first, plainEnd);
                QVERIFY2(plain.has_value() == hives[t].second, qPrintable(pair));
                // Scales the place by the sizes: 600 KiB in a hive of 1600 KiB becomes 300 KiB in
                // one of 800 KiB.
                qint64 near =
                    qint64(double(place) * double(hives[t].first.size()) / double(hives[s].first.size()));
                QVERIFY2(search(hives[t].first, near) == plain, qPrintable(pair));
                QVERIFY2(near == plainEnd, qPrintable(pair));
            }
        }
    }

    // Whether a hive is in the page cache: after it was dropped from there, no; once read, yes;
    // a missing or empty file, no.
    void pageCacheState() {
        TestPrefix p;
        const QString file = p.root() + QStringLiteral("/system.reg");
        TestPrefix::write(file, OrderedSystemReg("win64", false, 300 * 1024, 300 * 1024));
        // The file was written a moment ago and its pages are still in memory, so they have to be
        // dropped before the first check means anything.
        DropFromPageCache(file);
        QVERIFY(!InPageCache(file));
        QVERIFY(!MachineHiveInPageCache(p.root()));
        QVERIFY(!ReadMachineString(p.root(), kGameMachineKey, kInstallPathName)); // reads the header and tail
        QVERIFY(InPageCache(file));
        QVERIFY(MachineHiveInPageCache(p.root()));
        // An empty file has no pages that could be in the cache, so the answer is no and not an
        // error.
        TestPrefix::write(file, QByteArray());
        QVERIFY(!InPageCache(file));
        QVERIFY(!InPageCache(p.root() + QStringLiteral("/none.reg")));
    }

    // Started at the place the key has in a hive alike, the search of a large hive reads its
    // header, the page or two there and the tail, fewer than half the pages it reads from the
    // middle (the bytes this process reads, as the kernel counts them).
    void searchFromNearbyReadsAFewPages() {
        TestPrefix p;
        // The hive lacks the key, so both searches have to go to the end of the way and their
        // costs can be compared.
        writeHives(p, OrderedSystemReg("win64", false, 6 * 1024 * 1024, 10 * 1024 * 1024), GameUserReg());
        auto readFrom = [&](qint64& near) {
            const qint64 before = BytesRead();
            const auto found = ReadMachineString(p.root(), kGameMachineKey, kInstallPathName, &near);
            const qint64 read = BytesRead() - before;
            // A value found would be wrong for this hive. It is turned into -1, which fails the
            // check "nearby > 0" below.
            return found ? qint64(-1) : read;
        };
        qint64 place = -1;
        const qint64 plain = readFrom(place);
        // "place" is overwritten by the next search, so the first result is kept for the
        // comparison.
        const qint64 alike = place;
        const qint64 nearby = readFrom(place);
        QCOMPARE(place, alike);
        // Two limits apply: eight pages of 4096 bytes, 32768 in all, and less than half of what
        // the search from the middle read.
        QVERIFY2(nearby > 0 && nearby <= 8 * 4096 && nearby * 2 < plain,
                 qPrintable(QStringLiteral("%1 against %2 bytes").arg(nearby).arg(plain)));
    }

    // A whole hive whose time stamp keeps changing (a program touching it, a sync tool), then
    // one whose bytes keep changing in place as well (a value far from the game's key): every
    // reading by pages is distrusted. The load reads it whole instead and gets the value, or
    // tells the player that the file changed while it was read, never that the key is missing.
    void hiveKeptChangingWhileLoaded_data() {
        QTest::addColumn<bool>("bytesToo");
        QTest::newRow("time stamp") << false;
        QTest::newRow("bytes") << true;
    }
    void hiveKeptChangingWhileLoaded() {
        QFETCH(bool, bytesToo);
        TestPrefix p;
        const QByteArray system = GrownGameSystemReg(8 * 1024 * 1024);
        writeHives(p, system, GameUserReg());
        const QByteArray file = QFile::encodeName(p.root() + "/system.reg");
        std::atomic<bool> stop{false};
        // Points at the "2" of the first "shell32.dll". Replacing this one digit keeps the length
        // and the structure of the hive and stays away from the game's key.
        const off_t flip = system.indexOf("shell32.dll") + 6;
        std::thread toucher([&] {
            const int fd = ::open(file.constData(), O_WRONLY);
            for (long n = 1; !stop; ++n) {
                // Odd rounds write "3" and even ones "2", so the file differs from one round to
                // the next.
                if (bytesToo) (void)!::pwrite(fd, n % 2 ? "3" : "2", 1, flip);
                // Sets the file's times to n seconds, a new time each round, because quick writes
                // alone could fall within one tick of the clock.
                const struct timespec times[2] = {{n, 0}, {n, 0}};
                ::futimens(fd, times);
            }
            ::close(fd);
        });
        // A failed comparison leaves the loop at once, and the thread still has to be stopped and
        // joined before its variables go away.
        const auto ended = qScopeGuard([&] {
            stop = true;
            if (toucher.joinable()) toucher.join();
        });
        int found = 0, changing = 0;
        for (int i = 0; i < 100; ++i) {
            RegValType b = RegData.InstallPath;
            if (ReadRegValue(b)) {
                QCOMPARE(b.Value, QStringLiteral("C:\\Games\\Quelvaris\\"));
                ++found;
                continue;
            }
            // A reading without a value must have shown exactly one box, and that box must blame
            // the change and not a missing key.
            const auto boxes = MsgBoxSeam::TakeBoxes();
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].Text.contains(QStringLiteral("Registry-Datei wurde beim Lesen geändert!")),
                     qPrintable(boxes[0].Text));
            ++changing;
        }
        qInfo("%d readings found the value, %d saw the file change", found, changing);
        // If just the time changes, reading the whole file twice gives equal bytes, and that is
        // enough to accept them. So all hundred readings must succeed.
        if (!bytesToo) QCOMPARE(found, 100); // the same bytes twice are one version
    }

    // Two versions of both hives of the same size, the game's keys at other places, swapped in
    // place by another process as cp or a restore writes (truncated, then 4 KiB at a time), as
    // fast as it can: each load reads the values or says that the file changed, never that a
    // key that both versions hold is missing.
    void hivesSwappedInPlaceWhileLoaded() {
        TestPrefix p;
        // Builds "count" filler keys below one parent. The parent's name is given as it stands in
        // the file, with doubled backslashes.
        auto keys = [](const QByteArray& parent, int from, int count) {
            QByteArray out;
            for (int i = from; i < from + count; ++i)
                out += "\n[" + parent + "\\\\{" + QByteArray::number(0x10000000 + i, 16) +
                       "}] 1797385621\n#time=1dd8cff58287904\n@=\"shell32.dll\"\n";
            return out;
        };
        // Puts "first" fillers before the game's key and the rest of the 4000 behind it, so the
        // key moves while the number of keys stays the same.
        auto version = [&](const QByteArray& hive, const QByteArray& gameKey, const QByteArray& before,
                           const QByteArray& after, int first) {
            QByteArray out = hive;
            const qsizetype at = out.indexOf(gameKey);
            // The later insertion is done first, as it leaves the position "at" valid for the one
            // before the key.
            out.insert(out.indexOf("\n[", at), keys(after, 0, 4000 - first));
            out.insert(at - 2, keys(before, 0, first)); // before the key's "\n["
            return out;
        };
        const QByteArray systemKey = "[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris]";
        const QByteArray userKey = "[Software\\\\TREVANDOLIX\\\\Quelvaris\\\\Intf]";
        // The first index is the hive, the second the version. The two parent names used in one
        // hive are equally long, so moving fillers from one side to the other does not change the
        // size.
        const QByteArray versions[2][2] = {
            {version(GameSystemReg(), systemKey, "Software\\\\Classes\\\\CLSID", "System\\\\FillerKeysFiller",
                     1000),
             version(GameSystemReg(), systemKey, "Software\\\\Classes\\\\CLSID", "System\\\\FillerKeysFiller",
                     3000)},
            {version(GameUserReg(), userKey, "Control Panel\\\\Fillers", "Software\\\\Wine\\\\Filler", 1000),
             version(GameUserReg(), userKey, "Control Panel\\\\Fillers", "Software\\\\Wine\\\\Filler",
                     3000)}};
        // Equal sizes are the point of the case: a reader that compared just the size would not
        // notice the swap.
        QCOMPARE(versions[0][0].size(), versions[0][1].size());
        QCOMPARE(versions[1][0].size(), versions[1][1].size());
        // Shows first that each version is complete by itself. Version 0 is written last, and the
        // writer below begins with version 1.
        for (int v : {1, 0}) { // each version holds every value
            writeHives(p, versions[0][v], versions[1][v]);
            QVERIFY(ReadRegData());
        }
        const QByteArray files[2] = {QFile::encodeName(p.root() + "/system.reg"),
                                     QFile::encodeName(p.root() + "/user.reg")};
        // A separate process writes, as cp would, and shares neither memory nor locks with the
        // readings.
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The child stays in this loop until it is killed and never reaches the test code
            // below.
            for (int v = 1;; v ^= 1)
                for (int h = 0; h < 2; ++h) {
                    const int fd = ::open(files[h].constData(), O_WRONLY | O_TRUNC);
                    // Small steps give a reader many chances to meet a file that is partly
                    // written.
                    for (qsizetype at = 0; fd >= 0 && at < versions[h][v].size(); at += 4096)
                        if (::write(fd, versions[h][v].constData() + at,
                                    size_t(qMin<qsizetype>(4096, versions[h][v].size() - at))) < 0)
                            break;
                    if (fd >= 0) ::close(fd);
                }
        }
        // Hundreds of warnings, one for each box, would bury the test's output.
        QLoggingCategory::setFilterRules(QStringLiteral("quelvaris.*.warning=false"));
        // The child does not end by itself, so it is killed and then waited for on every way out,
        // and the warnings are switched on again.
        const auto ended = qScopeGuard([&] {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            QLoggingCategory::setFilterRules(QString());
        });
        int read = 0, box = 0;
        QStringList other;
        for (int i = 0; i < 300; ++i) {
            // Clears the values of the round before, which are the same and would hide a failed
            // reading.
            InitRegData();
            const bool loaded = ReadRegData();
            const auto boxes = MsgBoxSeam::TakeBoxes();
            // A true result is not enough: trouble with the profile name shows a box and still
            // returns true.
            if (loaded && boxes.isEmpty()) {
                QCOMPARE(RegData.InstallPath.Value, QStringLiteral("C:\\Games\\Quelvaris\\"));
                QCOMPARE(RegData.Locale.Value, QStringLiteral("German"));
                QCOMPARE(RegData.ProfileName.Value, QString::fromUtf16(u"M\u00e4dchen"));
                ++read;
                continue;
            }
            // A round counts as "changed" when there was a box and all its boxes say so. Any other
            // text is collected, and the case fails at the end with the whole list.
            bool changed = !boxes.isEmpty();
            for (const auto& b : boxes)
                if (!b.Text.contains(QStringLiteral("Registry-Datei wurde beim Lesen geändert!"))) {
                    changed = false;
                    other << b.Text;
                }
            box += changed ? 1 : 0;
        }
        qInfo("%d loads read the values, %d said the file changed, %d showed another box", read, box,
              int(other.size()));
        QVERIFY2(other.isEmpty(), qPrintable(other.join(u'\n')));
    }

    // The other cases use hives made by the tests; this one lets Wine write a hive and read ours,
    // in both directions.
    void wineInterop() {
        QV_NEED_TOOL(RealWinePrefix::Available(), "Wine");
        RealWinePrefix wine;
        const QString key = QStringLiteral("HKLM\\Software\\Trevandolix\\Quelvaris");
        wine.Reg({"add", key, "/v", "INSTALL_PATH", "/d", "C:\\Games\\Quelvaris\\", "/f"});
        // The server writes the hives when it ends, so the value is not surely in the file before
        // that, and our own writes are refused while it runs.
        wine.StopServer();

        wine.Use();
        RegValType b = RegData.InstallPath;
        QVERIFY(ReadRegValue(b));
        QCOMPARE(b.Value, QStringLiteral("C:\\Games\\Quelvaris\\"));
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        QVERIFY(reg.OpenKey(QStringLiteral("SOFTWARE\\Trevandolix\\Quelvaris"), false));
        reg.WriteString(QStringLiteral("CD_PATH"), QStringLiteral("D:\\Quelvaris CD"));
        // An umlaut before "d" takes the padded escape, the form in which a mistake would swallow
        // a letter.
        reg.WriteString(QStringLiteral("VIDEO_PATH"), QString::fromUtf16(u"D:\\M\u00e4dchen"));
        reg.CloseKey();
        // This starts Wine again, which loads the file that we have just changed.
        const QString out = wine.Reg({"query", key, "/v", "CD_PATH"});
        QVERIFY2(out.contains(QStringLiteral("D:\\Quelvaris CD")), qPrintable(out));
        // Wine loaded our escapes and, on exit, saved the hive again: the value survives both.
        wine.StopServer();
        // The key was closed before Wine ran, so opening it again reads the hive as Wine saved it.
        QVERIFY(reg.OpenKey(QStringLiteral("SOFTWARE\\Trevandolix\\Quelvaris"), false));
        QCOMPARE(reg.ReadString(QStringLiteral("VIDEO_PATH")), QString::fromUtf16(u"D:\\M\u00e4dchen"));
    }
};

// There are no widgets in these cases, so they run without a display.
QTEST_GUILESS_MAIN(TestRegistry)
#include "test_registry.moc"
