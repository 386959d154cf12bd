/*
 * Checks how IniFile reads, writes and lists entries down to the exact byte, and how CutNameList
 * shortens a list of names. The usual path through a test is to build a TestPrefix, put bytes at a
 * host path, let IniFile work on the Windows path of the same file, and compare the returned text
 * or the bytes left on disk. IniFile is never handed the prefix object, so the two meet only
 * through state outside both, and the prefix has to exist before IniFile is used. Tests that write
 * also look at what surrounds the file: inode, mode, links, leftover temporaries and the text of
 * the exception.
 */
#include "lockholder.h"
#include "save/atomicfile.h"
#include "save/preparedfile.h"
#include "testprefix.h"
#include "winapi/exception.h"
#include "winapi/inifile.h"

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Names the same file as hostFile(), here as a Windows path and there as a host path. The two must
// change together, or a test would fill one file and read another.
const QString kWin = QStringLiteral("C:\\Games\\Quelvaris\\Quelvaris.ini");
}

// Qt Test calls the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, which then runs once per row. A renamed slot without its partner loses its
// rows.
class TestIni : public QObject {
    Q_OBJECT
    QString hostFile(const TestPrefix& p) const {
        return p.host(QStringLiteral("Games/Quelvaris/Quelvaris.ini"));
    }

private slots:
    // readString() passes "<def>" as the default, so a row expecting "<def>" says that the key
    // must not be found, while a row expecting an empty string says that it is found with no
    // value.
    void readString_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QByteArray basic =
            "[Game]\r\nMainMenu=1\r\n  Speed  =  0.5  \r\n\r\n[Graphics]\r\nFullScreen=0\r\n";
        QTest::newRow("plain") << basic << "Game"
                               << "MainMenu"
                               << "1";
        QTest::newRow("blanks trimmed") << basic << "Game"
                                        << "Speed"
                                        << "0.5";
        QTest::newRow("case ignored") << basic << "gRAPHICS"
                                      << "fullscreen"
                                      << "0";
        QTest::newRow("missing key") << basic << "Game"
                                     << "Nope"
                                     << "<def>";
        QTest::newRow("missing section") << basic << "Sound"
                                         << "MainMenu"
                                         << "<def>";
        QTest::newRow("key in other section") << basic << "Graphics"
                                              << "MainMenu"
                                              << "<def>";
        // A key with nothing after the "=" still counts as present, so the caller's default must
        // not replace its empty value.
        QTest::newRow("empty value") << QByteArray("[A]\nk=\n") << "A"
                                     << "k"
                                     << "";
        QTest::newRow("a ; line is a key by its full name") << QByteArray("[A]\n;k=1\n") << "A"
                                                            << ";k"
                                                            << "1";
        // Byte E9 is é in cp1252, and É would be C9. Folding with the full Unicode rules would
        // make the two names equal and return 1; folding A to Z alone keeps them apart.
        QTest::newRow("names fold A-Z only")
            << QByteArray("[Caf\xe9]\nk=1\n") << QString::fromUtf8("CAFÉ") << "k"
            << "<def>";
        // The leading byte 01 stays part of the value, but 1A and 0B at its end are dropped just
        // as trailing blanks are, so four bytes come back as two characters.
        QTest::newRow("control bytes are no blanks") << QByteArray("[A]\nk=\x01v\x1a\x0b\n") << "A"
                                                     << "k"
                                                     << "\x01v";
        QTest::newRow("not by the name after the ;") << QByteArray("[A]\n;k=1\n") << "A"
                                                     << "k"
                                                     << "<def>";
        QTest::newRow("no trailing comment") << QByteArray("[A]\nk=1 ; on\n") << "A"
                                             << "k"
                                             << "1 ; on";
        // As Wine reads it: a key without a value that hides the later line.
        QTest::newRow("no equals") << QByteArray("[A]\nk\nk=2\n") << "A"
                                   << "k"
                                   << "<def>";
        QTest::newRow("first duplicate key") << QByteArray("[A]\nk=1\nK=2\n") << "A"
                                             << "k"
                                             << "1";
        // The search ends in the first section whose name matches. [a] equals [A] without regard
        // to case, but its k=2 is not merged into the first one and stays out of reach.
        QTest::newRow("first duplicate section") << QByteArray("[A]\nx=1\n[a]\nk=2\n") << "A"
                                                 << "k"
                                                 << "<def>";
        QTest::newRow("before sections") << QByteArray("k=1\n[A]\n") << "A"
                                         << "k"
                                         << "<def>";
        QTest::newRow("split at first =") << QByteArray("[A]\nk=a=b\n") << "A"
                                          << "k"
                                          << "a=b";
        // Blanks are trimmed outside the quotes only. The pair of quotes is then removed and the
        // blanks it enclosed survive, which is how a value can keep blanks at its ends.
        QTest::newRow("double quotes") << QByteArray("[A]\nk=\" x \"\n") << "A"
                                       << "k"
                                       << " x ";
        QTest::newRow("single quotes") << QByteArray("[A]\nk='y'\n") << "A"
                                       << "k"
                                       << "y";
        // Quotes are removed only as a matching pair. Here the value starts with a double and ends
        // with a single one, so both stay.
        QTest::newRow("unmatched quotes") << QByteArray("[A]\nk=\"y'\n") << "A"
                                          << "k"
                                          << "\"y'";
        // No header for Wine: its lines belong to the section before.
        QTest::newRow("header without ]") << QByteArray("[A\nk=1\n") << "A"
                                          << "k"
                                          << "<def>";
        QTest::newRow("lines after a header without ]") << QByteArray("[B]\n[A\nk=1\n") << "B"
                                                        << "k"
                                                        << "1";
        QTest::newRow("the last ] ends the name") << QByteArray("[G]a]\nk=1\n") << "G]a"
                                                  << "k"
                                                  << "1";
        QTest::newRow("header text after ]") << QByteArray("[ A ] junk\nk=1\n") << "A"
                                             << "k"
                                             << "1";
        // A lone CR ends a line too, and the last line needs no line end. Splitting at LF only
        // would make this whole file one line and lose j.
        QTest::newRow("CR only") << QByteArray("[A]\rk=1\rj=2") << "A"
                                 << "j"
                                 << "2";
        QTest::newRow("mixed ends") << QByteArray("[A]\r\nk=1\nj=2\r") << "A"
                                    << "k"
                                    << "1";
        // The literal is split after \xe4 because the d that follows is a hex digit and would be
        // taken into the escape. Byte 80 becomes U+20AC and 9F becomes U+0178, while 81 has no
        // cp1252 character and passes through as U+0081.
        QTest::newRow("cp1252") << QByteArray("[A]\nk=M\xe4"
                                              "dchen \x80\x81\x9f\n")
                                << "A"
                                << "k" << QString::fromUtf16(u"M\u00e4dchen \u20ac\u0081\u0178");
        // The length 10 is given because QByteArray would otherwise stop at the NUL and the file
        // would lack the bytes this row is about: 4 for the header line, 3 for k=a, then NUL, b
        // and LF.
        QTest::newRow("a NUL ends the value") << QByteArray("[A]\nk=a\0b\n", 10) << "A"
                                              << "k"
                                              << "a";
        // A longer value is cut without an error: of 3000 characters the first 2047 come back.
        QTest::newRow("max 2047") << QByteArray("[A]\nk=" + QByteArray(3000, 'z') + "\n") << "A"
                                  << "k" << QString(2047, u'z');
        // Bytes that form no usable entry, down to an unfinished header at the very end, must lead
        // to the default and not to a failure.
        QTest::newRow("garbage") << QByteArray("\xff\xfe[\x01\x02=\x03]\n\n==\n[") << "A"
                                 << "k"
                                 << "<def>";
    }
    void readString() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        TestPrefix p;
        TestPrefix::write(hostFile(p), file);
        IniFile ini(kWin);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<def>")), value);
        QCOMPARE(TestPrefix::read(hostFile(p)), file); // reading never writes
    }

    void readMissingOrOdd() {
        TestPrefix p;
        IniFile missing(kWin);
        QCOMPARE(missing.ReadString("A", "k", "d"), QStringLiteral("d"));
        // A directory or a FIFO in place of the file reads as empty, without hanging.
        QDir().mkpath(hostFile(p));
        QCOMPARE(IniFile(kWin).ReadString("A", "k", "d"), QStringLiteral("d"));
        const QString fifo = p.host(QStringLiteral("fifo.ini"));
        // Nothing opens the FIFO for writing, so an ordinary blocking open for reading would wait
        // here forever. The file type has to be dealt with before or during the open.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        QCOMPARE(IniFile(QStringLiteral("C:\\fifo.ini")).ReadString("A", "k", "d"), QStringLiteral("d"));
        // A path that maps to nothing reads as missing.
        QCOMPARE(IniFile(QStringLiteral("Q:\\x.ini")).ReadString("A", "k", "d"), QStringLiteral("d"));
        QCOMPARE(IniFile(QStringLiteral("relative.ini")).ReadString("A", "k", "d"), QStringLiteral("d"));
    }

    void sizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the limit") << kMaxIniFileSize << true;
        QTest::newRow("one byte over") << kMaxIniFileSize + 1 << false;
        // The cast comes before the shift because 2 << 30 does not fit a 32-bit int; as qint64 it
        // gives 2147483648.
        QTest::newRow("2 GB") << (qint64(2) << 30) << false;
    }
    void sizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        TestPrefix p;
        // Sparse: the key comes first, the rest of the file is NUL bytes.
        TestPrefix::write(hostFile(p), "[Graphics]\r\nScreenSizeX=1024\r\n");
        // truncate() lengthens the file here without storing the added bytes, so even the 2 GB row
        // costs hardly any disk space. The key stays in the first bytes, so a "d" can only come
        // from the size check.
        QVERIFY(::truncate(QFile::encodeName(hostFile(p)).constData(), size) == 0);
        QCOMPARE(IniFile(kWin).ReadString("Graphics", "ScreenSizeX", "d"),
                 read ? QStringLiteral("1024") : "d");
        if (read) return;
        // Reading treats a file that is too large as if the key were missing, but writing must
        // throw. Going on from empty content would replace the whole file with a single entry; the
        // unchanged size below shows that this did not happen.
        QVERIFY_THROWS_EXCEPTION(EIniFileException,
                                 IniFile(kWin).WriteString("Graphics", "ScreenSizeX", "800"));
        QCOMPARE(QFileInfo(hostFile(p)).size(), size);
    }

    // Each row gives the complete file before and after one write, so a change to any other byte
    // fails as well. Line ends are mixed on purpose: existing ones are kept, new lines get CRLF.
    void writeGolden_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // Section and key are asked for in lower case, yet the file keeps its own spelling. The
        // comment, the line without "=", the differing line ends and the missing last one all stay
        // as they are.
        QTest::newRow("replace keeps rest")
            << QByteArray("; top\r\n[Game]\nMainMenu=1\r\nodd line\r\n[X]\ry=2") << "game"
            << "mainmenu"
            << "0" << QByteArray("; top\r\n[Game]\nMainMenu=0\r\nodd line\r\n[X]\ry=2");
        // Blanks before the key remain, while those around the "=" and after the old value go. The
        // replaced line keeps its LF.
        QTest::newRow("replace spacing") << QByteArray("[A]\n  k = old value \nj=1\n") << "A"
                                         << "K"
                                         << "new" << QByteArray("[A]\n  k=new\nj=1\n");
        // A new key goes after the last line of its section that is not blank. A comment counts as
        // such a line, a line holding just a space does not, so the gap before [B] stays below the
        // new key.
        QTest::newRow("append before blanks")
            << QByteArray("[A]\r\nk=1\r\n; c\r\n\r\n \r\n[B]\r\n") << "A"
            << "n"
            << "v" << QByteArray("[A]\r\nk=1\r\n; c\r\nn=v\r\n\r\n \r\n[B]\r\n");
        // The last line has no line end, so a CRLF is added to it first; otherwise the file would
        // read k=1n=v.
        QTest::newRow("append at eof no eol") << QByteArray("[A]\nk=1") << "A"
                                              << "n"
                                              << "v" << QByteArray("[A]\nk=1\r\nn=v\r\n");
        QTest::newRow("append after header") << QByteArray("[A]\n[B]\n") << "A"
                                             << "n"
                                             << "v" << QByteArray("[A]\nn=v\r\n[B]\n");
        // A missing section is added at the end of the file, behind the blank line already there,
        // and no further blank line is put before it.
        QTest::newRow("new section") << QByteArray("[A]\nk=1\n\n") << "Graphics"
                                     << "X"
                                     << "800" << QByteArray("[A]\nk=1\n\n[Graphics]\r\nX=800\r\n");
        QTest::newRow("new section no eol") << QByteArray("[A]\nk=1") << "B"
                                            << "X"
                                            << "1" << QByteArray("[A]\nk=1\r\n[B]\r\nX=1\r\n");
        QTest::newRow("first duplicate") << QByteArray("[A]\nk=1\n[A]\nk=2\n") << "A"
                                         << "k"
                                         << "3" << QByteArray("[A]\nk=3\n[A]\nk=2\n");
        // Text is stored as cp1252, one byte a character: ö becomes F6 and the euro sign 80. UTF-8
        // would take two and three bytes.
        QTest::newRow("umlaut") << QByteArray("[General]\nname=x\n") << "General"
                                << "name" << QString::fromUtf16(u"J\u00f6rg \u20ac")
                                << QByteArray("[General]\nname=J\xf6rg \x80\n");
        QTest::newRow("empty value") << QByteArray("[A]\nk=1\n") << "A"
                                     << "k"
                                     << "" << QByteArray("[A]\nk=\n");
        // As Wine writes them: the bare key line gets the value; a header without "]" is
        // none, so the section is added.
        QTest::newRow("bare key filled") << QByteArray("[A]\n  k \nk=2\n") << "A"
                                         << "k"
                                         << "1" << QByteArray("[A]\n  k=1\nk=2\n");
        QTest::newRow("header without ]") << QByteArray("[Game\nk=1\n") << "Game"
                                          << "k"
                                          << "2" << QByteArray("[Game\nk=1\n[Game]\r\nk=2\r\n");
    }
    void writeGolden() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        TestPrefix p;
        TestPrefix::write(hostFile(p), before);
        IniFile ini(kWin);
        ini.WriteString(section, key, value);
        ini.UpdateFile();
        QCOMPARE(TestPrefix::read(hostFile(p)), after);
        // A new IniFile has to find the value in the file itself, so text still held by the first
        // object can't make this pass. It also shows that writing and reading agree on each row.
        QCOMPARE(IniFile(kWin).ReadString(section, key, "<def>"), value);
    }

    void writeCreatesMissingFile() {
        TestPrefix p;
        QDir().mkpath(p.host(QStringLiteral("Games/Quelvaris")));
        // Only the folder exists, under the spelling Games/Quelvaris, so drive letter and folders
        // must be matched without regard to case before the file can be created.
        IniFile ini(QStringLiteral("c:\\games\\QUELVARIS\\quelvaris.ini"));
        ini.WriteInteger("General", "lastMissionNumber", 7);
        // Existing folders are matched without regard to case; the new file keeps the name as given.
        QCOMPARE(TestPrefix::read(p.host(QStringLiteral("Games/Quelvaris/quelvaris.ini"))),
                 QByteArray("[General]\r\nlastMissionNumber=7\r\n"));
    }

    void sameValueLeavesFileUntouched() {
        TestPrefix p;
        // The blanks around the value are a second trap: a write that did not stop at the equal
        // value would turn this line into k=1, as the "replace spacing" row shows.
        const QByteArray before = "[A]\nk = 1 \n";
        TestPrefix::write(hostFile(p), before);
        struct stat st1, st2;
        ::stat(QFile::encodeName(hostFile(p)).constData(), &st1);
        IniFile(kWin).WriteString("a", "K", "1");
        ::stat(QFile::encodeName(hostFile(p)).constData(), &st2);
        // A save that puts a new file in place of the old one would give a new inode even with
        // equal bytes. The same number means that nothing was replaced.
        QCOMPARE(st1.st_ino, st2.st_ino);
        QCOMPARE(TestPrefix::read(hostFile(p)), before);
    }

    void refusedWrites_data() {
        QTest::addColumn<QString>("winPath");
        QTest::addColumn<QString>("setup");
        QTest::newRow("read-only, value changed") << kWin << "readonly";
        // An equal value is no way round the refusal: a read-only file is reported even when
        // nothing would change, unlike the writable file in sameValueLeavesFileUntouched().
        QTest::newRow("read-only, value same") << kWin << "readonly-same";
        QTest::newRow("missing directory") << QStringLiteral("C:\\Games\\Nowhere\\data") << "";
        QTest::newRow("unknown drive") << QStringLiteral("Q:\\x.ini") << "";
        QTest::newRow("no drive") << QStringLiteral("x.ini") << "";
        QTest::newRow("directory in the way") << QStringLiteral("C:\\Games") << "";
    }
    void refusedWrites() {
        QFETCH(QString, winPath);
        QFETCH(QString, setup);
        TestPrefix p;
        const QByteArray before = "[A]\r\nk=1\r\n";
        TestPrefix::write(hostFile(p), before);
        // Renaming a new file over an old one needs write permission on the folder only, so the
        // old file's own read-only mode has to be respected separately.
        if (setup.startsWith(QStringLiteral("readonly"))) TestPrefix::setMode(hostFile(p), 0444);
        IniFile ini(winPath);
        try {
            ini.WriteString("A", "k", setup == QStringLiteral("readonly-same") ? "1" : "2");
            QFAIL("write was not refused");
        } catch (const EIniFileException& e) {
            // The message names the Windows path exactly as the caller gave it, also where that
            // path maps to no host file.
            QCOMPARE(e.Message(), QStringLiteral("nach %1 kann nicht geschrieben werden").arg(winPath));
        }
        // The file is written for each row, also those with another path, so this also shows that
        // a refused write does not land in it by mistake.
        QCOMPARE(TestPrefix::read(hostFile(p)), before);
    }

    void writeKeepsModeAndFollowsLinks() {
        TestPrefix p;
        const QString real = p.host(QStringLiteral("real.ini"));
        TestPrefix::write(real, "[A]\nk=1\n");
        TestPrefix::setMode(real, 0640);
        QDir().mkpath(p.host(QStringLiteral("Games/Quelvaris")));
        // The target is relative to the link's own folder: two levels up from Games/Quelvaris is
        // the folder of real.ini.
        QVERIFY(::symlink("../../real.ini", QFile::encodeName(hostFile(p)).constData()) == 0);
        IniFile(kWin).WriteString("A", "k", "2");
        QVERIFY(QFileInfo(hostFile(p)).isSymLink());
        QCOMPARE(TestPrefix::read(real), QByteArray("[A]\nk=2\n"));
        // Qt keeps one hex digit each for owner, current user, group and others, so mode 0640
        // appears as 6640. The user digit repeats the owner's because the test itself owns the
        // file.
        QCOMPARE(QFileInfo(real).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                             QFileDevice::ReadGroup);
        // The folder listed is that of the real file, not that of the link. Hidden files are
        // included because temporaries start with a dot.
        const QStringList left = QDir(p.driveC()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("real.ini")}); // no temporary left behind
    }

    void staleTemporaryRemoved_data() {
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("unnamed temporary file") << true;
        QTest::newRow("named temporary file (vfat, FUSE)") << false;
    }
    void staleTemporaryRemoved() {
        QFETCH(bool, unnamed);
        TestPrefix p;
        TestPrefix::write(hostFile(p), "[A]\nk=1\n");
        const QString dir = p.host(QStringLiteral("Games/Quelvaris/"));
        TestPrefix::write(dir + ".Quelvaris.ini.qv0123456789abcdef", "half");        // its save is over
        TestPrefix::write(dir + ".Quelvaris.ini.qv0123456789abcdef.Ab12Cd", "half"); // the same, named way
        // Has the same form of name as the two stale files above, so only the lock taken by
        // LockHolder can save it from removal. Names with a shorter number or for another file
        // must stay as well.
        const QString busy = dir + ".Quelvaris.ini.qvfedcba9876543210";
        TestPrefix::write(busy, "busy");
        TestPrefix::write(dir + ".Quelvaris.ini.qv99999999", "an older version's");
        TestPrefix::write(dir + ".other.qv0123456789abcdef", "not ours");
        LockHolder running(busy); // a save that still runs holds its temporary, whatever its number
        AllowUnnamedTemporaries(unnamed);
        IniFile(kWin).WriteString("A", "k", "2");
        // The switch outlives this test, so it is set back before the first comparison: a failing
        // QCOMPARE returns at once and would leave it off for the tests that follow.
        AllowUnnamedTemporaries(true);
        QCOMPARE(TestPrefix::read(hostFile(p)), QByteArray("[A]\nk=2\n"));
        QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        // Sorting again gives plain character order, whatever order the folder listing used. The
        // expected list relies on it: "." comes before "Q", and ".Q" before ".o".
        left.sort();
        QCOMPARE(left, (QStringList{".Quelvaris.ini.qv99999999", ".Quelvaris.ini.qvfedcba9876543210",
                                    ".other.qv0123456789abcdef", "Quelvaris.ini"}));
    }

    void diskFull() {
        TestPrefix p;
        // Makes 4012 bytes, nearly twice the limit of 2048 set below, so a complete new copy can't
        // be written. The file is stored before the limit starts, or this setup would not fit
        // either.
        const QByteArray before = "[A]\r\nk=1\r\n" + QByteArray(4000, ';') + "\r\n";
        TestPrefix::write(hostFile(p), before);
        QString message;
        try {
            // The limit lasts for the try block only and is gone before the checks. If no
            // exception comes, message stays empty and the first comparison fails.
            const FileSizeLimit full(2048);
            IniFile(kWin).WriteString("A", "k", "2");
        } catch (const EIniFileException& e) {
            message = e.Message();
        }
        QCOMPARE(message, QStringLiteral("nach %1 kann nicht geschrieben werden").arg(kWin));
        QCOMPARE(TestPrefix::read(hostFile(p)), before);
        QCOMPARE(QDir(p.host("Games/Quelvaris")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Quelvaris.ini"});
    }

    void listSections() {
        TestPrefix p;
        TestPrefix::write(hostFile(p), "x=1\n[Game]\n[key]\n[ Game ]\n[MAIN\n;[no]\n");
        IniFile ini(kWin);
        QStringList list{QStringLiteral("stale")};
        ini.ReadSections(list);
        // The old content of the list is dropped. Names are trimmed and a repeated one is listed
        // again, while [MAIN without its "]" and the line starting with ";" are no headers.
        QCOMPARE(list, (QStringList{"Game", "key", "Game"}));
    }

    void sectionValues() {
        TestPrefix p;
        TestPrefix::write(hostFile(p), "[key]\n32=Space\nJump=\n13 = Enter\n32=Other\n\"q\"='Q'\n;c=1\nnoeq\n"
                                       "[declaration]\nJump=Springen\n");
        IniFile ini(kWin);
        QStringList list{QStringLiteral("jump=old"), QStringLiteral("keep=1")};
        ini.ReadSectionValues("KEY", list);
        // Values are merged into the list, not put in its place. The empty Jump= removes the old
        // jump entry, keep=1 stays, and the second 32 does not override the first. Quotes are
        // taken off the value but remain part of the key.
        QCOMPARE(list, (QStringList{"keep=1", "32=Space", "13=Enter", "\"q\"=Q"}));
        // Lines without "=" and comments are no keys of the list.
        QStringList keys;
        ini.ReadSection("key", keys);
        // Unlike the values, the names keep the empty Jump and the repeated 32. The key ;c is left
        // out here although ReadString finds such a key when asked for its full name.
        QCOMPARE(keys, (QStringList{"32", "Jump", "13", "32", "\"q\""}));
    }

    void cutNameList_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("result");
        // Each name costs its length plus one NUL, and one more NUL closes the list: 3 + 3 + 1 =
        // 7. With 6 the last name shrinks to one character, 3 + 2 + 1; with 5 not even that fits,
        // so it is dropped.
        QTest::newRow("fits") << QStringList{"ab", "cd"} << 7 << QStringList{"ab", "cd"};
        QTest::newRow("cut last") << QStringList{"ab", "cd"} << 6 << QStringList{"ab", "c"};
        QTest::newRow("drop last") << QStringList{"ab", "cd"} << 5 << QStringList{"ab"};
        // An empty name would look like the NUL that closes the list, so nothing after it can be
        // kept, however large the size.
        QTest::newRow("empty name ends") << QStringList{"ab", "", "cd"} << 100 << QStringList{"ab"};
    }
    void cutNameList() {
        QFETCH(QStringList, names);
        QFETCH(int, size);
        QFETCH(QStringList, result);
        QCOMPARE(CutNameList(names, size), result);
    }

    void sectionListBuffer() {
        TestPrefix p;
        QByteArray data;
        for (int i = 0; i < 2000; ++i)
            data += "[Section" + QByteArray::number(i).rightJustified(4, '0') + "]\n";
        TestPrefix::write(hostFile(p), data);
        QStringList list;
        IniFile(kWin).ReadSections(list);
        // 12 bytes a name with its NUL: 1365 whole names in 16382 bytes, then two of the next.
        QCOMPARE(list.size(), 1366);
        // Index 1364 is the last name that fits whole; the entry after it is the cut one.
        QCOMPARE(list[1364], QStringLiteral("Section1364"));
        QCOMPARE(list.last(), QStringLiteral("Se"));
    }
};

// No widgets are used, so the tests run without a display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
