// The editor's file layer against Wine's own functions on the same bytes: where the two
// differ, the game (which reads through Wine) would not see what the editor wrote.
#include "launchers/launchers.h"
#include "winapi/cp1252.h"
#include "winapi/exception.h"
#include "winapi/findfile.h"
#include "winapi/inifile.h"
#include "winapi/textlist.h"
#include "winapi/wineprefix.h"
#include "wine/hivetext.h"
#include "wine/wineprocesses.h"
#include "wine/winregistry.h"
#include "winprobe.h"

#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/xattr.h>

// Checks the editor's file layer by putting the same files to its own functions and to Wine, and
// comparing the two answers. Most cases write bytes or names into a shared temporary folder, ask
// IniFile, FindFiles or the code page functions, and then ask the probe, which runs inside a Wine
// prefix. The slots ending in _data supply rows to the slot of the same name. The prefix and probe
// are made once, before the first case, and later cases reuse them. The cases near the end turn to
// the prefix itself: its server, its registry files and the search for an installed game.
class TestWine : public QObject {
    Q_OBJECT
    std::unique_ptr<RealWinePrefix> m_prefix;
    // Declared after the prefix it is built on. Members are destroyed in reverse order, so the
    // probe goes first and the prefix outlives it.
    std::unique_ptr<WineProbe> m_probe;
    // One folder for the whole run, not one per case. Cases therefore use different names in it,
    // while the rows of one case write over the same file.
    QTemporaryDir m_dir;

    QString file(const char* name) const { return m_dir.path() + u'/' + QLatin1String(name); }
    // Truncates, so nothing of an earlier row's file remains. The file is closed on return, which
    // puts the bytes within reach of the probe. A failed open marks the test as failed but returns
    // only from this helper.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that can't be opened reads as empty, the same result as a file without content.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QV_NEED_TOOL(WineProbe::Available(), "Wine and the mingw-w64 probe");
        // The prefix has to exist first, because the probe is constructed from a reference to it.
        m_prefix = std::make_unique<RealWinePrefix>();
        m_probe = std::make_unique<WineProbe>(*m_prefix);
    }

    // The same INI text in four encodings, each with the mark the file must still start with after
    // the editor has changed it.
    void byteOrderMarks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("mark");
        const QString text =
            QString::fromUtf8("[Game]\r\nMainMenu=0\r\nName=Jörg\r\n[Graphics]\r\nFullScreen=0\r\n");
        // Written out as bytes because ö is the single byte F6 here. The expected mark is empty,
        // and since any array starts with an empty one, the check of the mark holds for this row
        // too.
        QTest::newRow("ANSI") << QByteArray(
                                     "[Game]\r\nMainMenu=0\r\nName=J\xf6rg\r\n[Graphics]\r\nFullScreen=0\r\n")
                              << QByteArray();
        // toUtf8 adds no mark of its own, so the three bytes are put in front by hand. The UTF-16
        // encoders below write theirs because of WriteBom.
        QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF" + text.toUtf8() << QByteArray("\xEF\xBB\xBF");
        QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16 LE mark") << QByteArray(le(text)) << QByteArray("\xFF\xFE");
        QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16 BE mark") << QByteArray(be(text)) << QByteArray("\xFE\xFF");
    }
    // Compares reading first, on the untouched file, then changes it through IniFile and lets Wine
    // read the result.
    void byteOrderMarks() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, mark);
        const QString path = file("marked.ini");
        write(path, bytes);
        // Read as Wine reads it.
        for (const char* key : {"MainMenu", "Name"})
            QCOMPARE(IniFile(path).ReadString("Game", key, "d").toLatin1(),
                     m_probe->Get(path, "Game", key, "d"));
        // Written so that Wine sees the change, in the file's own encoding.
        IniFile ini(path, IniFile::OnUpdate);
        // The four writes cover different places: an existing key, a new key in an existing
        // section, a key in the last section, and a section that is not there yet.
        ini.WriteString("Game", "MainMenu", "1");
        ini.WriteString("Game", "Speed", QString::fromUtf8("2ä"));
        ini.WriteString("Graphics", "FullScreen", "1");
        ini.WriteString("Sound", "Volume", "7");
        // The probe opens the file on its own, so the changes must be on disk before it is asked.
        ini.UpdateFile();
        const QByteArray after = read(path);
        QVERIFY(after.startsWith(mark));
        QCOMPARE(m_probe->Get(path, "Game", "MainMenu", "d"), QByteArray("1"));
        // The answer comes back in Windows-1252 whatever the file's encoding: ä is the one byte
        // E4, though the UTF-8 file holds two bytes for it and the UTF-16 files a 16-bit unit.
        QCOMPARE(m_probe->Get(path, "Game", "Speed", "d"), QByteArray("2\xe4"));
        QCOMPARE(m_probe->Get(path, "Graphics", "FullScreen", "d"), QByteArray("1"));
        QCOMPARE(m_probe->Get(path, "Sound", "Volume", "d"), QByteArray("7"));
        // This key was never written, so it shows that the update kept the old text, including its
        // character above ASCII.
        QCOMPARE(m_probe->Get(path, "Game", "Name", "d"), QByteArray("J\xf6rg"));
    }

    void malformedLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("header without ]")
            << QByteArray("[A]\r\nk=0\r\n[Game\r\nk=1\r\n") << QByteArray("Game") << QByteArray("k");
        // Counterpart of the row above: the same broken header, but the key is looked for in the
        // section before it. Together they pin down which section owns the line k=1.
        QTest::newRow("its lines in the section before")
            << QByteArray("[A]\r\nj=0\r\n[Game\r\nk=1\r\n") << QByteArray("A") << QByteArray("k");
        // The bare name comes before the line with a value, so a reader that stops at the first
        // matching name and one that wants an equals sign would answer differently.
        QTest::newRow("key without =") << QByteArray("[Game]\r\nMainMenu\r\nMainMenu=1\r\n")
                                       << QByteArray("Game") << QByteArray("MainMenu");
        QTest::newRow("the last ] ends the name")
            << QByteArray("[Ga]me] x\r\nk=1\r\n") << QByteArray("Ga]me") << QByteArray("k");
        QTest::newRow("blanks in the header")
            << QByteArray("[ Game ]\r\nk=1\r\n") << QByteArray("Game") << QByteArray("k");
        QTest::newRow("quotes") << QByteArray("[A]\r\nk = \"v \" \r\n") << QByteArray("A") << QByteArray("k");
        QTest::newRow("comment") << QByteArray("[A]\r\n;k=1\r\nk=2\r\n") << QByteArray("A")
                                 << QByteArray("k");
    }
    // Reads the malformed file both ways, then writes to the same section and key. The write must
    // land where Wine looks: a 7 put on another line or under a repeated header would leave Wine
    // with the old value or the default.
    void malformedLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        const QString path = file("malformed.ini");
        write(path, bytes);
        const QString sec = QString::fromLatin1(section), k = QString::fromLatin1(key);
        // The default has a blank on either side, so a row whose key is not found also compares
        // what happens to blanks in a default.
        QCOMPARE(IniFile(path).ReadString(sec, k, " d ").toLatin1(), m_probe->Get(path, section, key, " d "));
        // The temporary IniFile is gone at the end of this statement, and the next line reads the
        // file through Wine, so the write has to be on disk by then.
        IniFile(path).WriteString(sec, k, "7");
        QCOMPARE(m_probe->Get(path, section, key, "d"), QByteArray("7"));
    }

    void listingOrderAndAttributes() {
        const QString dir = file("listing");
        QDir().mkpath(dir);
        // Names that differ only in case can stand side by side on Linux. Their order, and that of
        // digits, blanks and punctuation, must come out as in Wine's list.
        for (const char* name : {"b", "B", "a b", "a.b", "Ab", "aB", "ab", "10", "9", "2x", "Zeta", "zeta",
                                 "_x", "-x", "~t", ".x", ".A", "Zz"})
            QDir().mkpath(dir + u'/' + QLatin1String(name));
        for (const QString& name : {QStringLiteral("file1"), QStringLiteral("File0"),
                                    QString::fromUtf8("Ärger"), QString::fromUtf8("ärger"),
                                    QStringLiteral(".dot"), QString::fromUtf8("µm"), QString::fromUtf8("ÿ")})
            write(dir + u'/' + name, "x");
        // Wine marks a dot file hidden whatever its attribute says.
        const QByteArray dot = QFile::encodeName(dir + QStringLiteral("/.dot"));
        // The file system may not support user attributes. The first call finds out, and the
        // second is made only if it worked. The comparison holds either way, because both sides
        // read the same files. The length 3 leaves out the closing NUL.
        const bool xattrs = ::setxattr(dot.constData(), "user.DOSATTRIB", "0x0", 3, 0) == 0;
        if (xattrs)
            ::setxattr(QFile::encodeName(dir + QStringLiteral("/.x")).constData(), "user.DOSATTRIB", "0x24",
                       4, 0);
        QStringList ours;
        // The mask names folders and hidden files too, since the listing holds both. Each entry
        // becomes the name, a blank and the attributes in hex, the form the probe's list has.
        for (const FindEntry& e : FindFiles(dir + QStringLiteral("/*"),
                                            faReadOnly | faHidden | faSysFile | faDirectory | faArchive))
            ours << e.Name + u' ' + QString::number(e.Attr, 16);
        QCOMPARE(ours, m_probe->List(dir));
    }

    // Every UTF-16 code unit as Wine hands it to a program in Windows-1252: the exact
    // characters, their likenesses (best fit) and '?' for the rest; a surrogate pair as two.
    void codePageAsWine() {
        const QStringList wine = m_probe->Ops({"ansi"});
        // 65,535 code units from 1 to FFFF, one line for the pair and one for the end give 65,537.
        // Checking the count first makes a cut-off answer show up as such.
        QCOMPARE(wine.size(), 0xFFFF + 2); // each code unit, the pair, "end"
        QStringList ours;
        // The counter is wider than 16 bits on purpose: a char16_t would wrap from FFFF to 0 and
        // the loop would not end. A line is four hex digits and the encoded bytes, so the letter A
        // gives "0041 41".
        for (char32_t unit = 1; unit <= 0xFFFF; ++unit)
            ours << QStringLiteral("%1 %2")
                        .arg(quint32(unit), 4, 16, QChar(u'0'))
                        .arg(
                            QString::fromLatin1(EncodeCp1252BestFit(QString(QChar(char16_t(unit)))).toHex()));
        ours << "pair " + QString::fromLatin1(EncodeCp1252BestFit(QString::fromUtf16(u"\U0001F600")).toHex())
             << QStringLiteral("end");
        QCOMPARE(ours, wine);
    }

    // Names outside Windows-1252 and bytes that are no UTF-8 in the folders the game lists
    // (missions, profiles, languages): the same names, in the same order, as Wine lists them.
    void namesOutsideTheCodePage_data() {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<bool>("folders");
        // Files only: the mask leaves out faDirectory. The second row asks for folders instead,
        // and the last column tells the test which of the two to create.
        QTest::newRow("missions") << QByteArray("*.spg")
                                  << quint32(faReadOnly | faHidden | faSysFile | faArchive) << false;
        // Profiles and languages are both listed as the folders of *.*.
        QTest::newRow("profile and language folders") << QByteArray("*.*") << quint32(faDirectory) << true;
    }
    void namesOutsideTheCodePage() {
        QFETCH(QByteArray, pattern);
        QFETCH(quint32, mask);
        QFETCH(bool, folders);
        const QString dir = file("names");
        QDir().mkpath(dir);
        // Names are given as bytes, because some are no valid UTF-8, such as E2 82 followed by a
        // plain z. Two literals are split after an escape: C++ takes as many hex digits as follow,
        // so the "dc" of "dchen" would otherwise become part of it.
        const QList<QByteArray> names{"01 Anfang.spg",
                                      "17\xce\xa9mega.spg",
                                      "17Omega.spg",
                                      "J\xf6rg.spg",
                                      "M\xc3\xa4"
                                      "dchen.spg",
                                      "\xef\xbc\xa1"
                                      "bc.spg",
                                      "\xef\xac\x81le.spg",
                                      "a\xf0\x9f\x98\x80.spg",
                                      "b\xe2\x82z.spg",
                                      "c\xed\xa0\x80.spg",
                                      "d\xc0\xaf.spg",
                                      "e\xf4\x90\x80\x80.spg",
                                      "f\xe0\x80\x80.spg",
                                      "g\xe2\x82\x82\x82.spg",
                                      "h\xf8\x88\x80.spg",
                                      "Zeta.spg",
                                      "\xc4\x80rger.spg",
                                      "\xe2\x84\xa2.spg",
                                      "t\xf0\x9f\x98"};
        for (const QByteArray& name : names) {
            const QByteArray path = QFile::encodeName(dir) + '/' + name;
            // mkdir gets the bytes as they are, so a folder name that is no UTF-8 reaches the disk
            // unchanged.
            if (folders)
                QVERIFY(::mkdir(path.constData(), 0755) == 0);
            else
                write(QFile::decodeName(path), "x");
        }
        QStringList ours;
        // Names are compared as Windows-1252 bytes, the form in which a program gets them from
        // Wine. fromLatin1 turns each byte into one character, so nothing is lost on the way to
        // the comparison.
        for (const FindEntry& e : FindFiles(dir + u'/' + QString::fromLatin1(pattern), mask))
            ours << QString::fromLatin1(EncodeCp1252(e.Name)) + u' ' + QString::number(e.Attr, 16);
        QStringList wine;
        for (const QStringList& e : m_probe->Find(dir, pattern))
            wine << e[0] + u' ' + e[1];
        QCOMPARE(ours, wine);
        // The next row uses the same folder and names, and mkdir would fail on a name that still
        // exists. rm handles names as bytes, so it also removes those that are no UTF-8.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir});
    }

    // Quoted values at the edge of the game's buffer of 2,048 characters: Wine takes the quotes
    // off after cutting, so that a value of exactly 2,047 characters between them loses one.
    void quotedValuesAtTheEdge() {
        const QString path = file("edge.ini");
        QByteArray bytes = "[A]\r\n";
        // Two lengths on either side of 2,047, the most characters that fit into a buffer of 2,048
        // with its closing NUL.
        const QList<int> lengths{2045, 2046, 2047, 2048, 2049};
        // The quote character is part of the key, so that both kinds of quotes get a line of their
        // own for each length, as in k2045"="vvv…" and k2045'='vvv…'.
        for (const int n : lengths)
            for (const char q : {'"', '\''})
                bytes += "k" + QByteArray::number(n) + q + "=" + q + QByteArray(n, 'v') + q + "\r\n";
        write(path, bytes);
        for (const int n : lengths)
            for (const char q : {'"', '\''}) {
                const QByteArray key = "k" + QByteArray::number(n) + q;
                QCOMPARE(IniFile(path).ReadString("A", QString::fromLatin1(key), "d").toLatin1(),
                         m_probe->Get(path, "A", key, "d", 2048));
                // A default of the same length, for a key that is not there, is cut the same way;
                // so is one without quotes and with trailing blanks.
                const QByteArray quoted = q + QByteArray(n, 'v') + q, plain = QByteArray(n, 'w') + "  ";
                // With its two blanks the plain default has n + 2 characters: 2,045 makes exactly
                // 2,047, while from 2,046 on the text is longer than the buffer can hold.
                for (const QByteArray& def : {quoted, plain})
                    QCOMPARE(IniFile(path).ReadString("A", "fehlt", QString::fromLatin1(def)).toLatin1(),
                             m_probe->Get(path, "A", "fehlt", def, 2048));
            }
    }

    // The DOS attribute as Wine reads it: only "0x" and hex digits to the end, at most 64 bytes.
    void dosAttributeForms() {
        const QString dir = file("dosattrib");
        QDir().mkpath(dir);
        // The form with a NUL needs its explicit length, or it would equal the first value. The
        // last two test the size limit: "0x", 61 zeros and a 2 are 64 bytes, and one more zero
        // makes 65.
        const QList<QByteArray> values{"0x2",
                                       "0X2",
                                       "2",
                                       " 0x2",
                                       "0x2junk",
                                       "0x6",
                                       QByteArray("0x2\0", 4),
                                       "0x4",
                                       "0x-2",
                                       "0x",
                                       "0x22",
                                       "0x7fffffffffffffff7",
                                       "0x" + QByteArray(61, '0') + "2",
                                       "0x" + QByteArray(62, '0') + "2"};
        for (qsizetype i = 0; i < values.size(); ++i) {
            // The names run from f00 to f13, so a difference in the lists points to the index of
            // its value. None starts with a dot, which would make the file hidden whatever its
            // attribute says.
            const QString name = dir + QStringLiteral("/f%1").arg(i, 2, 10, QChar(u'0'));
            write(name, "x");
            // Here the attribute is the whole subject, so a file system without user attributes
            // fails the case. The size is passed explicitly, which keeps an embedded NUL and
            // leaves out the closing one.
            QVERIFY(::setxattr(QFile::encodeName(name).constData(), "user.DOSATTRIB", values[i].constData(),
                               size_t(values[i].size()), 0) == 0);
        }
        QStringList ours;
        for (const FindEntry& e : FindFiles(dir + QStringLiteral("/*"),
                                            faReadOnly | faHidden | faSysFile | faDirectory | faArchive))
            ours << e.Name + u' ' + QString::number(e.Attr, 16);
        QCOMPARE(ours, m_probe->List(dir));
    }

    // Every character of Windows-1252 above ASCII in a name, against letters that sort near
    // it: Wine's upper case decides the order.
    void listingOrderOfEveryCharacter() {
        const QString dir = file("letters");
        QDir().mkpath(dir);
        // The counter is an int because a signed char could not reach FF. Each of the 128
        // characters gets an x behind it, as do the plain letters below, so that only the first
        // character decides the order.
        for (int b = 0x80; b < 0x100; ++b)
            write(dir + u'/' + DecodeCp1252(QByteArray(1, char(b))) + u'x', "x");
        for (const char* name : {"Mx", "mx", "Sx", "Yx", "Zx", "zx", "~x"})
            write(dir + u'/' + QLatin1String(name), "x");
        QStringList ours;
        for (const FindEntry& e : FindFiles(dir + QStringLiteral("/*"), faDirectory | faArchive))
            ours << e.Name + u' ' + QString::number(e.Attr, 16);
        QStringList wine;
        // The probe's list holds one character per byte, so a name with the euro sign arrives as
        // U+0080. Going back to the byte 80 and decoding it as Windows-1252 gives the real
        // character to compare.
        for (const QString& entry : m_probe->List(dir))
            wine << DecodeCp1252(entry.toLatin1());
        QCOMPARE(ours, wine);
    }

    // A folder of mission files as editors and copies leave them: Wine matches a pattern
    // against each name and against the short name it makes for it.
    void shortNames() {
        const QString dir = file("missions");
        QDir().mkpath(dir);
        // On Linux a backslash is an ordinary character, so "..\ausbruch.spg" is one file in this
        // folder and not a path out of it. Names such as "03Third.spgx" have a longer extension
        // that a short name cuts to three letters, which lets "*.spg" match them.
        const QStringList names{
            "01First.spg", "02Second.spg~", "03Third.spgx", "04Fourth.spg ", "Lange Mission.spg", "a.b.c",
            ".versteckt.spg", "x+y=z;[1].spg", QString::fromUtf8("Übung.spg"), "ABCDEFGH.IJK", "abcdefghi",
            "name.spgxx", "~tilde.SPG", "ende.", "..spg", "kurz.sp",
            // Characters Windows forbids, which Linux allows.
            "02Akt 2: Finale.spg", "04Wer?.spg", "a\"b.spg", "st*r.spg", "p|pe.spg", "back\\slash.spg",
            "lt<gt>.spg", "::.spg", "..\\ausbruch.spg", "tab\there.spg", "lang\x01steuer.spg"};
        for (const QString& name : names)
            write(dir + u'/' + name, "x");
        const QList<QByteArray> patterns{"*",   "*.spg",        "*.*",   "0?S*.SPG",
                                         "*~*", "????????.spg", "*.sp?", "*."};
        QList<QByteArray> ops;
        // The patterns are sent as one batch. Path and pattern go over in hex, so blanks and
        // special characters in them can't disturb the exchange.
        for (const QByteArray& pattern : patterns)
            ops << "list" << WineProbe::Hex(WineProbe::WinPath(dir) + "\\" + pattern);
        const QStringList lines = m_probe->Ops(ops);
        // Runs on through the answers of the whole batch and is not reset per pattern: each list
        // ends with a line "end", where the next one begins.
        qsizetype at = 0;
        for (const QByteArray& pattern : patterns) {
            QStringList wine, ours;
            for (; at < lines.size() && lines[at] != u"end"; ++at) {
                // Splitting at blanks works because the names are in hex. The first field is the
                // long name, and the third is the short name or "-" if there is none.
                const QStringList parts = lines[at].split(u' ');
                const QString name = QString::fromLatin1(QByteArray::fromHex(parts[0].toLatin1()));
                const QString shortName = parts.value(2) == u"-"
                                              ? QString()
                                              : QString::fromLatin1(QByteArray::fromHex(parts[2].toLatin1()));
                wine << name;
                // The two dot entries have no short name to check, but they stay in the list, so
                // FindFiles must return them wherever Wine does.
                if (name != u"." && name != u"..")
                    QVERIFY2(WineShortName(name) == shortName,
                             qPrintable(name + QStringLiteral(" -> ") + shortName));
            }
            // Steps over the "end" line to the first entry of the next pattern.
            ++at;
            for (const FindEntry& e : FindFiles(dir + u'/' + QString::fromLatin1(pattern),
                                                faReadOnly | faHidden | faSysFile | faDirectory | faArchive))
                ours << e.Name;
            QCOMPARE(ours, wine);
        }
    }

    // One small INI file per way in which readers could differ from Wine: each value, the
    // section list and the key list as Wine gives them.
    void iniClasses_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArrayList>("keys");
        QTest::addColumn<QByteArray>("def");
        QTest::newRow("an empty section name")
            << QByteArray("[Game]\r\nk=1\r\n[]\r\nx=2\r\n[Graphics]\r\nk=3\r\n") << QByteArray("Graphics")
            << QByteArrayList{"k", "x"} << QByteArray("d");
        // The two headers differ only in é and É. If only A-Z fold, the section asked for is the
        // first, where k is 2 and not 3; \xc4RGER finds the value 1, and \xe4rger gets the
        // default.
        QTest::newRow("names fold A-Z only")
            << QByteArray("[Caf\xe9]\r\n\xc4rger=1\r\nk=2\r\n[CAF\xc9]\r\nk=3\r\n") << QByteArray("caf\xe9")
            << QByteArrayList{"k", "\xc4RGER", "\xe4rger"} << QByteArray("d");
        QTest::newRow("blanks and control bytes")
            << QByteArray("[A]\r\n\xa0k\xa0=\x01v\x01\r\n\x0b\x0cw\x1a=\x1a\tx \x0b\r\n\x02y=\xa0z\xa0\r\n")
            << QByteArray("A") << QByteArrayList{"\xa0k\xa0", "w", "\x02y", "k"} << QByteArray("d");
        // The explicit length is needed: without it the array would stop at the first NUL, inside
        // the header.
        QTest::newRow("a NUL ends a name or value")
            << QByteArray("[A\0B]\r\nk\0x=1\r\nv=a\0b\r\n", 22) << QByteArray("A")
            << QByteArrayList{"k", "v", "kx"} << QByteArray("d");
        // The name stands once bare and once with a value, and one line has an equals sign but no
        // name, so both the key list and the lookup have to deal with incomplete lines.
        QTest::newRow("key lines without =")
            << QByteArray("[A]\r\nbare\r\nk=1\r\nbare=2\r\n=3\r\n") << QByteArray("A")
            << QByteArrayList{"bare", "k"} << QByteArray("d");
        QTest::newRow("an all-blank default")
            << QByteArray("[A]\r\n") << QByteArray("A") << QByteArrayList{"k"} << QByteArray("   ");
        QTest::newRow("a quoted default")
            << QByteArray("[A]\r\n") << QByteArray("A") << QByteArrayList{"k"} << QByteArray("\"x y \"  ");
        QTest::newRow("a semicolon line") << QByteArray("[A]\r\n;c=2\r\nk=1\r\n; note\r\n") << QByteArray("A")
                                          << QByteArrayList{";c", "k", "; note"} << QByteArray("d");
    }
    void iniClasses() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, section);
        QFETCH(QByteArrayList, keys);
        QFETCH(QByteArray, def);
        const QString path = file("class.ini");
        write(path, bytes);
        const QByteArray win = WineProbe::Hex(WineProbe::WinPath(path));
        QList<QByteArray> ops{"sections", win, "keys", win, WineProbe::Hex(section)};
        for (const QByteArray& key : keys)
            ops << "get" << win << WineProbe::Hex(section) << WineProbe::Hex(key) << WineProbe::Hex(def);
        const QStringList lines = m_probe->Ops(ops);
        // Has to hold before the lines are used by index below.
        QCOMPARE(lines.size(), 2 + keys.size());
        // A list as its callers read the buffer: names up to the first empty one.
        auto names = [](const QByteArray& buffer) {
            QByteArrayList out;
            // The buffer is a run of names with a NUL after each and one more at the end.
            // "A\0B\0\0" splits into A, B and empty parts, and the first empty part ends the list,
            // so an empty name in the middle hides those after it.
            for (const QByteArray& name : buffer.split('\0')) {
                if (name.isEmpty()) break;
                out << name;
            }
            return out;
        };
        auto encoded = [](const QStringList& list) {
            QByteArrayList out;
            for (const QString& n : list)
                out << EncodeCp1252(n);
            return out;
        };
        IniFile ini(path);
        QStringList list;
        ini.ReadSections(list);
        QCOMPARE(encoded(list), names(WineProbe::Answer(lines[0])));
        // The list still holds the section names here, so ReadSection has to replace them and not
        // append.
        ini.ReadSection(DecodeCp1252(section), list);
        QCOMPARE(encoded(list), names(WineProbe::Answer(lines[1])));
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(
                EncodeCp1252(ini.ReadString(DecodeCp1252(section), DecodeCp1252(keys[i]), DecodeCp1252(def))),
                WineProbe::Answer(lines[2 + i]));
    }

    // The catalogue's order: the sort key of every Windows-1252 character, and of texts that
    // put the characters together, equals Wine's (LCMapStringA, case ignored); keys compare as
    // Wine's CompareStringA compares the texts.
    void sortKeys() {
        QByteArrayList texts;
        // Byte 0 is left out, so there are 255 texts of one character, and the nine longer ones
        // below take the indexes 255 to 263.
        for (int b = 1; b < 256; ++b)
            texts << QByteArray(1, char(b));
        texts << "co-op"
              << "coop"
              << "O'Brien"
              << "a\x96-b\x97"
              << "\xdeorn"
              << "\xc6on\xad-x"
              << "b\xe4\xaa"
              << "11 - Nebel-Wald"
              << "\x01a-\x01";
        QList<QByteArray> ops;
        for (const QByteArray& t : texts)
            ops << "sortkey" << WineProbe::Hex(t);
        // Nine texts give eight neighbouring pairs. With one sort key per text, the batch has 264
        // + 8 answers, the comparisons after the keys.
        for (qsizetype i = texts.size() - 9; i + 1 < texts.size(); ++i)
            ops << "compare" << WineProbe::Hex(texts[i]) << WineProbe::Hex(texts[i + 1]);
        const QStringList lines = m_probe->Ops(ops);
        QCOMPARE(lines.size(), texts.size() + 8);
        for (qsizetype i = 0; i < texts.size(); ++i)
            QVERIFY2(WineSortKey(DecodeCp1252(texts[i])) == WineProbe::Answer(lines[i]),
                     texts[i].toHex().constData());
        for (qsizetype i = texts.size() - 9; i + 1 < texts.size(); ++i) {
            const QByteArray a = WineSortKey(DecodeCp1252(texts[i])),
                             b = WineSortKey(DecodeCp1252(texts[i + 1]));
            QCOMPARE((a > b) - (a < b), lines[texts.size() + i - (texts.size() - 9)].toInt());
        }
    }

    void serverUnderAnotherTmpdir() {
        m_prefix->Use();
        m_prefix->StopServer(); // the probe's server ends
        // The server may need a moment to end, so this waits up to ten seconds. The checks below
        // only mean something once it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!WineServerRunning(), 10000);
        QTemporaryDir elsewhere, otherTmp, otherPrefix;
        // Another prefix's server, started the way launchers do: it must not block ours.
        RealWinePrefix::Server other(otherPrefix.path(), otherTmp.path());
        // The other prefix's server is running by now, so a check that looked for just any server
        // would fail here.
        QVERIFY(!WineServerRunning());
        {
            // The server lives as long as this object. The inner block ends it, so that the check
            // after the block can see it gone while the other one still runs.
            RealWinePrefix::Server ours(m_prefix->Path(), elsewhere.path());
            QVERIFY(WineServerRunning());
            TRegistry reg;
            reg.SetRootKey(0x80000001u); // HKEY_CURRENT_USER
            QVERIFY(reg.OpenKey(QStringLiteral("Software\\Wine"), false));
            // A running server keeps the registry in memory and writes the hive files itself, so a
            // change made to the file behind its back could be lost. The write must throw and
            // leave the file byte for byte as it was; reading the key is still allowed.
            const QByteArray before = read(m_prefix->Path() + "/user.reg");
            QVERIFY_THROWS_EXCEPTION(ERegistryException, reg.WriteString("Probe", "1"));
            QCOMPARE(read(m_prefix->Path() + "/user.reg"), before);
        }
        QVERIFY(!WineServerRunning());
    }

    void quickKeyLookupInWinesOrder() {
        // The binary search relies on the order in which Wine writes keys: every key of a
        // real hive must be found by it, at the same place as by reading the whole hive.
        const QByteArray bytes = read(m_prefix->Path() + "/system.reg");
        const HiveText hive(bytes);
        int checked = 0;
        // The + 1 steps from the line break to the bracket. It also ends the loop: with no further
        // header indexOf returns -1, which makes 0.
        for (qsizetype at = bytes.indexOf("\n[") + 1; at > 0; at = bytes.indexOf("\n[", at) + 1) {
            // Starts behind the opening bracket, and afresh for each header. The name is unescaped
            // up to the closing bracket, so that the search gets the key as a caller would write
            // it.
            qsizetype pos = 1;
            const QString key =
                UnescapeRegText(QByteArrayView(bytes).sliced(at, bytes.indexOf('\n', at) - at), pos, ']');
            const auto quick = hive.FindBlockQuickly(key, 0);
            // Finding some block is not enough: its header must be at the offset the plain scan
            // has just reached.
            QVERIFY2(quick && quick->header == at, qPrintable(key));
            ++checked;
        }
        // Without this, a hive that could not be read would pass, because the loop would not run
        // at all.
        QVERIFY(checked > 5000);
        QVERIFY(!hive.FindBlockQuickly(QStringLiteral("Software\\Nobody\\Here"), 0));
    }

    // Reading through a path that holds a folder name with a character Windows forbids: Wine
    // opens the one with a colon and refuses the others.
    void pathsThroughForbiddenNames() {
        // The cases above gave IniFile Linux paths. Here the editor gets Windows paths, which it
        // can only resolve with a prefix set.
        SetWinePrefix(m_prefix->Path());
        const QString root = file("saves");
        // The last folder has an ordinary name and serves as the control. Each data file holds its
        // own folder's name, so an answer from the wrong folder would show.
        const QStringList folders{"p:q", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "t\tb", "ok"};
        QList<QByteArray> ops;
        for (const QString& folder : folders) {
            QDir().mkpath(root + u'/' + folder);
            write(root + u'/' + folder + "/data", "[General]\r\nname=Hallo " + folder.toLatin1() + "\r\n");
            ops << "get" << WineProbe::Hex(WineProbe::WinPath(root + u'/' + folder) + "\\data")
                << WineProbe::Hex("General") << WineProbe::Hex("name") << WineProbe::Hex("Name?");
        }
        const QStringList answers = m_probe->Ops(ops);
        QCOMPARE(answers.size(), folders.size());
        for (qsizetype i = 0; i < folders.size(); ++i) {
            const QString winPath =
                QString::fromLatin1(WineProbe::WinPath(root + u'/' + folders[i]) + "\\data");
            // If Wine can't open the path, the probe returns the default, so any other answer
            // means that the file was found. FileExists must agree with that, and ReadString must
            // give the same text.
            QCOMPARE(FileExists(winPath), answers[i] != "=" + WineProbe::Hex("Name?"));
            QCOMPARE(IniFile(winPath).ReadString("General", "name", "Name?").toLatin1(),
                     WineProbe::Answer(answers[i]));
        }
    }

    void gameFoundInARealPrefix() {
        // The game's installer as Wine runs it writes the 32-bit view; Steam keeps the prefix.
        m_prefix->Reg({"add", "HKLM\\Software\\Trevandolix\\Quelvaris", "/v", "INSTALL_PATH", "/d",
                       "C:\\Games\\Quelvaris\\", "/f"});
        // Makes the server write its registry to the prefix's files, so that the new key is on
        // disk before the search starts.
        m_prefix->StopServer();
        QDir().mkpath(m_prefix->Path() + "/drive_c/Games/Quelvaris");
        SearchRoots roots;
        // The roots lie in the test's own folder, so an installation in the user's real home can't
        // add to the result.
        roots.Home = file("home");
        roots.ConfigHome = roots.Home + "/.config";
        roots.DataHome = roots.Home + "/.local/share";
        QDir().mkpath(roots.DataHome + "/Steam/steamapps/compatdata/4242");
        // Only the parent folder was made above, since a link can't be created where something
        // already exists. The link stands in for the prefix that Steam would keep there.
        QVERIFY(QFile::link(m_prefix->Path(), roots.DataHome + "/Steam/steamapps/compatdata/4242/pfx"));
        const QList<GamePrefix> found = FindGamePrefixes(roots);
        // The prefix must be reported once, and the path below is compared through
        // found[0].Prefix, so it has to be spelled by way of the link.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Launcher, QStringLiteral("Steam"));
        QCOMPARE(found[0].GameWinDir, QStringLiteral("C:\\Games\\Quelvaris\\"));
        // Below the prefix as Steam names it; Wine's own drive link leads there.
        QCOMPARE(found[0].GameHostDir, found[0].Prefix + "/drive_c/Games/Quelvaris");
        QVERIFY(QFileInfo(found[0].GameHostDir).isDir());
    }
};

// Supplies main and runs the slots of the class. The include after it is needed because a class
// with Q_OBJECT defined in a source file has its generated code compiled in with that file.
QTEST_MAIN(TestWine)
#include "test_wine.moc"
