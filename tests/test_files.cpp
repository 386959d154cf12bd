/*
 * Exercises the mapping between Windows paths and the files of a Wine prefix, the directory search
 * that works with such paths, and the reading and replacing of host files. Most tests build a
 * small tree in a TestPrefix with host calls, ask about it through the Windows-style functions and
 * compare the answers. These functions take no prefix argument, so the TestPrefix object has to
 * exist before they are called. The class has no fields: each test creates its own files, and the
 * table-driven ones draw their rows from the slot with the same name and _data.
 */
#include "os/filereading.h"
#include "os/pagedfile.h"
#include "save/atomicfile.h"
#include "save/replacementset.h"
#include "testprefix.h"
#include "winapi/findfile.h"
#include "winapi/wineprefix.h"

#include <QTest>
#include <sys/wait.h>
#include <sys/xattr.h>

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void prefixFromVariable() {
        // Slashes at the end are dropped, one or several, so that paths can be appended with a
        // single slash. An empty variable means the default directory in the user's home.
        QCOMPARE(PrefixFromVariable("/some/where/"), QStringLiteral("/some/where"));
        QCOMPARE(PrefixFromVariable(""), QDir::homePath() + QStringLiteral("/.wine"));
        SetWinePrefix("/some/where//");
        QCOMPARE(WinePrefix(), QStringLiteral("/some/where"));
    }

    void winToHost_data() {
        QTest::addColumn<QString>("win");
        QTest::addColumn<QString>("host"); // relative to drive_c; "-" for nothing; "/..." absolute
        QTest::newRow("exact") << "C:\\Games\\Quelvaris\\Quelvaris.ini"
                               << "Games/Quelvaris/Quelvaris.ini";
        // The result carries the spelling found on disk, not the one asked for.
        QTest::newRow("any case") << "c:\\GAMES\\quelvaris\\QUELVARIS.INI"
                                  << "Games/Quelvaris/Quelvaris.ini";
        // "x" does not exist, yet "x/.." cancels out: the dots are resolved in the text, without
        // looking for the directory. The slash at the end goes too.
        QTest::newRow("slashes and dots") << "C:/Games/./x/../Quelvaris/"
                                          << "Games/Quelvaris";
        // "games" exists and takes its spelling from disk as "Games". From "Neu" on nothing
        // exists, so the rest stays as written, which lets a caller name a file it is about to
        // create.
        QTest::newRow("missing rest kept") << "C:\\games\\Neu\\Datei.ini"
                                           << "Games/Neu/Datei.ini";
        QTest::newRow("drive root") << "C:\\"
                                    << "";
        // A path that starts with a slash is already a host path and passes through unchanged.
        QTest::newRow("unix absolute") << "/tmp/x"
                                       << "/tmp/x";
        QTest::newRow("unknown drive") << "Q:\\x"
                                       << "-";
        // There is no current directory to start from: a path without a drive gives nothing, and
        // so does "C:x" below, where no backslash follows the drive.
        QTest::newRow("relative") << "Games\\x"
                                  << "-";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("drive without slash") << "C:x"
                                             << "-";
    }
    void winToHost() {
        QFETCH(QString, win);
        QFETCH(QString, host);
        TestPrefix p;
        // The one file that exists gives the rows a tree in mixed case to match against.
        TestPrefix::write(p.host(QStringLiteral("Games/Quelvaris/Quelvaris.ini")), "x");
        const auto mapped = WinToHostPath(win);
        if (host == QStringLiteral("-")) {
            QVERIFY(!mapped);
        } else if (host.startsWith(u'/')) {
            QCOMPARE(*mapped, host);
        } else {
            QVERIFY(mapped);
            // The mapped path runs through the drive's link in dosdevices and is not resolved to
            // drive_c. For the drive root the host column is empty, so no slash is added and the
            // result ends in "c:".
            const QString expected =
                p.root() + QStringLiteral("/dosdevices/c:") + (host.isEmpty() ? "" : "/" + host);
            QCOMPARE(*mapped, expected);
        }
    }

    void hostToWin() {
        TestPrefix p;
        QDir().mkpath(p.host(QStringLiteral("Games/Quelvaris")));
        // Two drive letters will lead to this one directory. The link for e: is made first, yet D:
        // is expected below, so the letter decides and not the order of creation.
        QDir().mkpath(p.root() + QStringLiteral("/other"));
        ::symlink("../other", QFile::encodeName(p.root() + QStringLiteral("/dosdevices/e:")).constData());
        ::symlink("../other", QFile::encodeName(p.root() + QStringLiteral("/dosdevices/d:")).constData());
        QCOMPARE(*HostToWinPath(p.host(QStringLiteral("Games/Quelvaris"))),
                 QStringLiteral("C:\\Games\\Quelvaris"));
        // A drive root keeps its backslash, unlike other directories.
        QCOMPARE(*HostToWinPath(p.driveC()), QStringLiteral("C:\\"));
        // "sub" does not exist; a path below a known drive is mapped all the same.
        QCOMPARE(*HostToWinPath(p.root() + QStringLiteral("/other/sub")), QStringLiteral("D:\\sub"));
        // The prefix directory itself lies outside C:, D: and E:, so what remains is Z:, the whole
        // host file system. The canonical form is used because the temporary directory may be
        // reached through a link.
        const QString outside = QDir(p.root()).canonicalPath();
        QCOMPARE(*HostToWinPath(outside), QStringLiteral("Z:") + QString(outside).replace(u'/', u'\\'));
        QVERIFY(!HostToWinPath(QStringLiteral("relative/path")));
        ::unlink(QFile::encodeName(p.root() + QStringLiteral("/dosdevices/z:")).constData());
        // With the link for z: removed, no drive covers /usr any more, and the answer is nothing
        // rather than a guess.
        QVERIFY(!HostToWinPath(QStringLiteral("/usr")));
    }

    void attributes() {
        TestPrefix p;
        const QString dir = p.host(QStringLiteral("Scan"));
        TestPrefix::write(dir + QStringLiteral("/file.txt"), "x");
        TestPrefix::write(dir + QStringLiteral("/ro.txt"), "x");
        // The read-only attribute comes from the mode: a file or directory without write
        // permission gets the bit 0x01.
        TestPrefix::setMode(dir + QStringLiteral("/ro.txt"), 0444);
        TestPrefix::write(dir + QStringLiteral("/.hidden"), "x");
        QDir().mkpath(dir + QStringLiteral("/Plain"));
        QDir().mkpath(dir + QStringLiteral("/RoDir"));
        TestPrefix::setMode(dir + QStringLiteral("/RoDir"), 0555);
        QDir().mkpath(dir + QStringLiteral("/.hiddendir"));
        ::symlink("Plain", QFile::encodeName(dir + QStringLiteral("/link")).constData());
        ::symlink("nowhere", QFile::encodeName(dir + QStringLiteral("/dangling")).constData());
        ::symlink("loop", QFile::encodeName(dir + QStringLiteral("/loop")).constData());

        QMap<QString, quint32> seen;
        // Collected by name, since the order in which a directory lists its entries is not fixed.
        for (const FindEntry& e : FindFiles(QStringLiteral("C:\\Scan\\*.*"), 0x3F))
            seen[e.Name] = e.Attr;
        // The values add up from the Windows attribute bits: 0x20 archive for files, 0x10
        // directory, 0x01 read-only and 0x02 hidden. So ".hidden" is 0x20 + 0x02 = 0x22 and
        // "RoDir" is 0x10 + 0x01 = 0x11.
        QCOMPARE(seen.value("file.txt"), quint32(0x20));
        QCOMPARE(seen.value("ro.txt"), quint32(0x21));
        QCOMPARE(seen.value(".hidden"), quint32(0x22));
        QCOMPARE(seen.value("Plain"), quint32(0x10));
        QCOMPARE(seen.value("RoDir"), quint32(0x11));
        QCOMPARE(seen.value(".hiddendir"), quint32(0x12));
        // A link shows the attributes of its target, here a directory. One that leads nowhere or
        // to itself has no target and is left out of the listing, as checked below.
        QCOMPARE(seen.value("link"), quint32(0x10));
        QCOMPARE(seen.value("."), quint32(0x10));
        QVERIFY(seen.contains(".."));
        QVERIFY(!seen.contains("dangling"));
        QVERIFY(!seen.contains("loop"));

        // user.DOSATTRIB decides hidden and system where the file system keeps it; a dot
        // name is hidden whatever it says, as Wine shows it.
        const QByteArray plain = QFile::encodeName(dir + QStringLiteral("/Plain"));
        const QByteArray dot = QFile::encodeName(dir + QStringLiteral("/.hiddendir"));
        // The lengths 3 and 4 leave out the terminating null. For "Plain" the stored 0x6, hidden
        // and system, joins the directory bit to make 0x16. The dot directory's 0x10 lacks the
        // hidden bit, but its name adds it: 0x12.
        if (::setxattr(plain.constData(), "user.DOSATTRIB", "0x6", 3, 0) == 0) {
            ::setxattr(dot.constData(), "user.DOSATTRIB", "0x10", 4, 0);
            QCOMPARE(HostFileAttributes(QString::fromLocal8Bit(plain), "Plain"), quint32(0x16));
            QCOMPARE(HostFileAttributes(QString::fromLocal8Bit(dot), ".hiddendir"), quint32(0x12));
        } else {
            qInfo("no user xattrs here; DOSATTRIB not checked");
        }
    }

    void masks_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QStringList>("names");
        // 16 adds directories to the ordinary files and does not replace them. Read-only does not
        // keep an entry out, so "RoDir" appears; the hidden ".h.spg" and ".hid" do not.
        QTest::newRow("mask 16") << "C:\\Scan\\*.*" << 16u
                                 << QStringList{".", "..", "Dir", "RoDir", "a.spg", "B.SPG", "folder.spg"};
        // 39 is 0x27, that is 0x20 + 0x04 + 0x02 + 0x01: hidden files now come in, but without
        // 0x10 the directory "folder.spg" stays out although its name fits.
        QTest::newRow("mask 39") << "C:\\Scan\\*.spg" << 39u << QStringList{".h.spg", "B.SPG", "a.spg"};
        QTest::newRow("mask 0 question") << "c:\\scan\\?.spg" << 0u << QStringList{"B.SPG", "a.spg"};
        // A directory that does not exist gives an empty list, like one without matches.
        QTest::newRow("missing dir") << "C:\\Nope\\*.*" << 16u << QStringList{};
        // Through their short names (.SPG) too, as Wine lists them; a name outside Windows-1252
        // as the game's calls get it (Ł as L).
        QTest::newRow("short names") << "C:\\Missions\\*.spg" << 0u
                                     << QStringList{"a.spg", "b.spg~", "c.spgx", "d.spg ", "Lukasz.spg"};
    }
    void masks() {
        QFETCH(QString, pattern);
        QFETCH(quint32, mask);
        QFETCH(QStringList, names);
        TestPrefix p;
        const QString dir = p.host(QStringLiteral("Scan"));
        TestPrefix::write(dir + QStringLiteral("/a.spg"), "");
        TestPrefix::write(dir + QStringLiteral("/B.SPG"), "");
        TestPrefix::write(dir + QStringLiteral("/.h.spg"), "");
        QDir().mkpath(dir + QStringLiteral("/Dir"));
        QDir().mkpath(dir + QStringLiteral("/RoDir"));
        TestPrefix::setMode(dir + QStringLiteral("/RoDir"), 0555);
        QDir().mkpath(dir + QStringLiteral("/.hid"));
        QDir().mkpath(dir + QStringLiteral("/folder.spg"));
        // "e.spgx.bak" is the counterexample: its last extension is "bak", so neither its long nor
        // its short name fits "*.spg", and no row expects it.
        for (const QString& name :
             {QStringLiteral("a.spg"), QStringLiteral("b.spg~"), QStringLiteral("c.spgx"),
              QStringLiteral("d.spg "), QStringLiteral("e.spgx.bak"), QString::fromUtf8("Łukasz.spg")})
            TestPrefix::write(p.host(QStringLiteral("Missions/")) + name, "");
        QStringList found;
        for (const FindEntry& e : FindFiles(pattern, mask))
            found << e.Name;
        // Both lists are sorted because the test is about which names are found, not about their
        // order.
        found.sort();
        names.sort();
        QCOMPARE(found, names);
    }

    void wildcard_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        // "*.*" means every name, even one without a dot.
        QTest::newRow("star dot star no dot") << "data"
                                              << "*.*" << true;
        QTest::newRow("ext case") << "Mission.SPG"
                                  << "*.spg" << true;
        QTest::newRow("ext longer") << "Mission.spgx"
                                    << "*.spg" << false;
        QTest::newRow("only ext") << ".spg"
                                  << "*.spg" << true;
        // A question mark stands for exactly one character, so "a" alone does not fit "a?" in the
        // next row.
        QTest::newRow("question") << "ab"
                                  << "a?" << true;
        QTest::newRow("question short") << "a"
                                        << "a?" << false;
        // Case is ignored beyond ASCII too.
        QTest::newRow("umlaut case") << QString::fromUtf16(u"\u00c4rger.spg")
                                     << QString::fromUtf16(u"\u00e4*") << true;
        // Wine's matcher jumps to the first place after a '*' where the next character occurs.
        QTest::newRow("star then question") << "abc"
                                            << "*?" << false;
        // Dots at the end of the pattern do not count.
        QTest::newRow("trailing dots") << "abc"
                                       << "abc.." << true;
        // Full Unicode uppercasing would turn the micro sign into the Greek capital Mu and make
        // these two equal. They must stay different.
        QTest::newRow("micro keeps its case")
            << QString::fromUtf16(u"\u00b5") << QString::fromUtf16(u"\u039c") << false;
    }

    // The short names Wine gives (as its cAlternateFileName shows them).
    void shortNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        // An empty result says that the name already fits 8.3 and needs no second one.
        QTest::newRow("an 8.3 name has none") << "01First.spg"
                                              << "";
        // The pattern of the other rows: up to four characters of the name in capitals, a tilde,
        // three characters derived from the name, then at most three of the extension. "02Second"
        // starts with "02SE" and "spg~" is cut to "SPG".
        QTest::newRow("too long") << "02Second.spg~"
                                  << "02SE~AJA.SPG";
        QTest::newRow("a long extension") << "03Third.spgx"
                                          << "03TH~JU2.SPG";
        QTest::newRow("a trailing blank") << "04Fourth.spg "
                                          << "04FO~3QQ.SPG";
        // The leading dot becomes an underscore and does not start the extension.
        QTest::newRow("a dot file") << ".versteckt.spg"
                                    << "_VER~IHD.SPG";
        // Each forbidden character turns into an underscore, so "x+y=" gives "X_Y_".
        QTest::newRow("characters DOS forbids") << "x+y=z;[1].spg"
                                                << "X_Y_~MM4.SPG";
        QTest::newRow("a dot at the end") << "ende."
                                          << "ENDE~BXG";
        QTest::newRow("nine characters") << "abcdefghi"
                                         << "ABCD~GDH";
        QTest::newRow("an umlaut") << QString::fromUtf8("Übung.spg") << "_BUN~LJQ.SPG";
    }
    void shortNames() {
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QCOMPARE(WineShortName(name), shortName);
    }
    void wildcard() {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QCOMPARE(MatchesWildcard(name, pattern), match);
    }

    void fileExists() {
        TestPrefix p;
        TestPrefix::write(p.host(QStringLiteral("Saves/A/data")), "x");
        QVERIFY(FileExists(QStringLiteral("C:\\Saves\\A\\data")));
        QVERIFY(FileExists(QStringLiteral("C:\\saves\\a\\DATA")));
        // A directory is not a file here, even though the path exists.
        QVERIFY(!FileExists(QStringLiteral("C:\\Saves\\A")));
        QVERIFY(!FileExists(QStringLiteral("C:\\Saves\\B\\data")));
        // Without a drive the path maps to nothing, which counts as not existing.
        QVERIFY(!FileExists(QStringLiteral("Saves\\A\\data")));
    }

    // A replaced file keeps its mode and extended attributes (Wine's DOS attributes).
    void replacedFileKeepsAttributes() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/data"));
        TestPrefix::write(dir.path() + QStringLiteral("/data"), "old");
        // Support depends on the file system, so a refusal skips the test instead of failing it.
        if (::setxattr(path.constData(), "user.DOSATTRIB", "0x22", 4, 0) != 0)
            QSKIP("this file system keeps no user attributes");
        ::chmod(path.constData(), 0640);
        QVERIFY(WriteFileAtomically(dir.path() + QStringLiteral("/data"), QByteArrayView("new")));
        char value[16] = {};
        // The value comes back without a terminating null. Its length is checked, and the
        // zero-filled buffer ends the string for the next comparison.
        QCOMPARE(::getxattr(path.constData(), "user.DOSATTRIB", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("0x22"));
        struct stat st;
        QVERIFY(::stat(path.constData(), &st) == 0);
        // st_mode also holds the file type; the mask leaves the permission bits.
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QCOMPARE(TestPrefix::read(dir.path() + QStringLiteral("/data")), QByteArray("new"));
    }

    // A file cut short in place while it is read by pages (cp over it): the pages past the
    // new end read as zeros, and the reading knows it is not intact; one replaced by rename
    // keeps being read as the old one, whole.
    void fileCutWhileRead() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/system.reg");
        // Three blocks of 64 KiB with a single 'y' at the start of the third, so a read from the
        // wrong place shows.
        QByteArray bytes(3 * 65536, 'x');
        bytes[2 * 65536] = 'y';
        TestPrefix::write(file, bytes);
        PagedFile unchanged(file);
        QCOMPARE(unchanged.At(2 * 65536), 'y');
        QCOMPARE(unchanged.Find('y', 0, unchanged.Size()), 2 * 65536);
        // The end is exclusive: 65535 to 65538 gives three bytes, and they lie on both sides of
        // the block border at 65536.
        QCOMPARE(unchanged.Range(65535, 65538), QByteArray("xxx"));
        QVERIFY(unchanged.Intact());
        {
            PagedFile paged(file);
            // Read before the cut, so that this reading has begun with the long file. The third
            // block is first asked for afterwards.
            QCOMPARE(paged.At(0), 'x');
            QVERIFY(::truncate(QFile::encodeName(file).constData(), 100) == 0);
            QCOMPARE(paged.At(2 * 65536), '\0');
            QVERIFY(!paged.Intact());
        }
        {
            PagedFile paged(file);
            // A reading begun after the cut knows the file at its new length and is intact again.
            QCOMPARE(paged.Size(), 100);
            QVERIFY(paged.Intact());
            QCOMPARE(paged.Whole(), QByteArray(100, 'x'));
            TestPrefix::write(file, "cut"); // rewritten in place: no longer one version
            QVERIFY(!paged.Intact());
        }
        TestPrefix::write(file, QByteArray(PagedFile::kWholeBelow + 1, 'o'));
        PagedFile old(file);
        // Nothing but the first byte is asked for before the replacement. What is read later must
        // therefore come from the old content and not from opening the path again; index
        // kWholeBelow is its last byte.
        QCOMPARE(old.At(0), 'o');
        QVERIFY(WriteFileAtomically(file, QByteArrayView("new content")));
        QCOMPARE(old.At(PagedFile::kWholeBelow), 'o');
        QCOMPARE(old.Whole(), QByteArray(PagedFile::kWholeBelow + 1, 'o'));
        QVERIFY(old.Intact());
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
