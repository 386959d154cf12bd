// The window loaded on installations with broken files: every load ends with the usual
// messages or defaults, never a crash or a hang, and writes nothing.
#include "hivefixture.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "windowfixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>
#include <fcntl.h>

namespace {

// The bytes depend on the size and seed alone, so a row that fails can be repeated with the same
// input.
QByteArray Garbage(qsizetype size, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray b(size, Qt::Uninitialized);
    // bounded() excludes its upper limit, so the values run from 0 to 255, NUL and line breaks
    // among them.
    for (char& c : b)
        c = char(rng.bounded(256));
    return b;
}

// Every file below the prefix with its checksum, to prove that a load wrote nothing.
QStringList Snapshot(const QString& root) {
    QStringList lines;
    // System adds what Files alone leaves out, such as FIFOs and links that lead nowhere. Links to
    // folders are not followed, so a link loop cannot trap the walk.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Stands in the line of an entry that is not read, so that its appearing or vanishing
        // still changes the list.
        QByteArray sum = "<unreadable>";
        // The isFile() test must come before open(): opening a FIFO for reading blocks until a
        // writer comes, and the "fifo" row would hang here.
        if (QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            QCryptographicHash h(QCryptographicHash::Sha1);
            h.addData(&f);
            sum = h.result().toHex();
        }
        lines << path + u' ' + QString::fromLatin1(sum);
    }
    // QDirIterator promises no order, and load() compares two of these lists entry by entry.
    lines.sort();
    return lines;
}

} // namespace

// Each row breaks one thing in a fresh demo prefix, opens the window on it and compares the
// message boxes, the visibility of `pc` and the checksums of the files before and after.
class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void init() { StartWindowTest(); }
    // Qt Test runs this after each row, also after one whose checks failed, so recording does not
    // carry over into the next.
    void cleanup() { MsgBoxSeam::StopRecording(); }

    void load_data() {
        // Either "garbage:" and a path relative to the prefix's root, or a word that picks a
        // branch in load().
        QTest::addColumn<QString>("breaker");
        QTest::addColumn<QStringList>("captions"); // the boxes the load shows, in order
        QTest::addColumn<bool>("pcVisible");
        QTest::newRow("garbage options")
            << "garbage:drive_c/Games/Quelvaris/Quelvaris.ini" << QStringList{} << true;
        QTest::newRow("garbage catalogue")
            << "garbage:drive_c/Games/Quelvaris/config.ini" << QStringList{} << true;
        QTest::newRow("garbage key bindings")
            << "garbage:drive_c/Games/Quelvaris/Resource/controls.ini" << QStringList{} << true;
        QTest::newRow("garbage profile")
            << "garbage:drive_c/Games/Quelvaris/Resource/Saves/Profil1/data" << QStringList{} << true;
        QTest::newRow("garbage system.reg")
            << "garbage:system.reg" << QStringList{"Zugriff auf Registry [Install-Dir]"} << false;
        QTest::newRow("garbage user.reg")
            << "garbage:user.reg" << QStringList{"Zugriff auf Registry [Sprache]"} << false;
        QTest::newRow("nul bytes") << "nul" << QStringList{} << true;
        QTest::newRow("64 MB options file") << "huge" << QStringList{} << true;
        QTest::newRow("FIFO as options file") << "fifo" << QStringList{} << true;
        QTest::newRow("options file is a folder") << "folder" << QStringList{"Fehler"} << false;
        QTest::newRow("installation folder is a link loop")
            << "loop" << QStringList{"Fehler", "GetKeys"} << false;
        // Entries whose names are no UTF-8 are listed as Wine lists them to the game ('?' for
        // each broken sequence); the profile's data behind such a name cannot be opened, and is
        // missing as for any profile without it.
        QTest::newRow("names that are not UTF-8")
            << "names" << QStringList{"GetFromIni()", "GetFromIni()"} << true;
        // The hive's header is well formed and its only key is the long one, so the installation
        // path is not in it.
        QTest::newRow("hive with a 2 MB line")
            << "longline" << QStringList{"Zugriff auf Registry [Install-Dir]"} << false;
    }
    void load() {
        QFETCH(QString, breaker);
        QFETCH(QStringList, captions);
        QFETCH(bool, pcVisible);
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        const QString game = p.root() + QStringLiteral("/drive_c/Games/Quelvaris/");
        if (breaker.startsWith(QStringLiteral("garbage:"))) {
            // "garbage:" has 8 characters: "garbage:system.reg" leaves "system.reg". Hashing the
            // whole text gives each row a seed from its own name.
            TestPrefix::write(p.root() + u'/' + breaker.mid(8), Garbage(64 * 1024, qHash(breaker)));
        } else if (breaker == QStringLiteral("nul")) {
            // The literal is split after "8\0" because an octal escape takes up to three digits:
            // "\000" would be a single NUL and swallow the two zeros of 800.
            TestPrefix::write(game + "Quelvaris.ini", Bytes("[Game]\r\nMainMenu=\0\0\r\nGame\0Speed=2.\r\n"
                                                            "[Graphics]\r\nScreenSizeX=8\0"
                                                            "00\r\n"));
        } else if (breaker == QStringLiteral("huge")) {
            // Sparse: it costs no disk; far beyond what the game writes.
            TestPrefix::write(game + "Quelvaris.ini", "[Game]\r\nMainMenu=0\r\n");
            QVERIFY(::truncate(QFile::encodeName(game + "Quelvaris.ini").constData(), 64LL << 20) == 0);
        } else if (breaker == QStringLiteral("fifo")) {
            // mkfifo() fails with EEXIST while the demo's file is there.
            QFile::remove(game + "Quelvaris.ini");
            QVERIFY(::mkfifo(QFile::encodeName(game + "Quelvaris.ini").constData(), 0644) == 0);
        } else if (breaker == QStringLiteral("folder")) {
            QFile::remove(game + "Quelvaris.ini");
            QDir().mkpath(game + "Quelvaris.ini");
        } else if (breaker == QStringLiteral("loop")) {
            // The link needs the folder's name to be free. Its relative target is looked up beside
            // the link itself, so it points to itself and resolving it fails with ELOOP.
            QDir(game).removeRecursively();
            QVERIFY(::symlink("Quelvaris",
                              QFile::encodeName(p.root() + "/drive_c/Games/Quelvaris").constData()) == 0);
        } else if (breaker == QStringLiteral("names")) {
            const QByteArray missions = QFile::encodeName(game + "Resource/Missions/");
            // Kept as bytes and given to open() directly: 0xff and 0xfe occur in no UTF-8 text, so
            // a QString would not carry them through unchanged.
            const QByteArray bad = missions + "\xff\xfe"
                                              "Mission.spg";
            const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
            // 0xe4 opens a three-byte sequence that never continues. The folder stays empty, which
            // makes it the profile without data.
            QVERIFY(::mkdir((QFile::encodeName(game + "Resource/Saves/") + "Spieler\xe4").constData(),
                            0755) == 0);
        } else if (breaker == QStringLiteral("longline")) {
            TestPrefix::write(
                p.root() + "/system.reg",
                HiveFile(true, "win64", "\n[" + QByteArray(2 * 1024 * 1024, 'K') + "] 1\n\"a\"=\"b\"\n"));
        }
        // Taken after the damage is done, so that only what the window writes can make a
        // difference.
        const QStringList before = Snapshot(p.root());
        auto form = OpenWindow();
        QVERIFY(form->Activated());
        QStringList shown;
        for (const ShownBox& b : MsgBoxSeam::TakeBoxes())
            shown << b.Caption;
        QCOMPARE(shown, captions);
        QCOMPARE(form->pc->isVisible(), pcVisible);
        // Must stay ahead of the click on btOk below, which asks for a save.
        QCOMPARE(Snapshot(p.root()), before);

        if (breaker == QStringLiteral("names")) {
            QCOMPARE(form->lb_Profil->count(), 4);
            QStringList profiles;
            for (int i = 0; i < form->lb_Profil->count(); ++i)
                profiles << form->lb_Profil->item(i)->text();
            // The fourth has no data to take its name from.
            QCOMPARE(profiles, (QStringList{"Anna", QString::fromUtf8("Jörg"), "Kai", ""}));
            QCOMPARE(form->cb_LastMission->count(), 13);
            // Removed by the same raw bytes they were made with; rmdir() takes only an empty
            // folder.
            const QByteArray dir = QFile::encodeName(game + "Resource/");
            ::unlink((dir + "Missions/\xff\xfe"
                            "Mission.spg")
                         .constData());
            ::rmdir((dir + "Saves/Spieler\xe4").constData());
        }
        if (breaker == QStringLiteral("garbage:drive_c/Games/Quelvaris/Quelvaris.ini")) {
            QCOMPARE(form->cb_MainMenu->checkState(), Qt::Checked); // defaults
            QCOMPARE(form->cb_GameSpeed->text(), QStringLiteral("1."));
        }
        // MainMenu is present here with NULs as its value and shows Unchecked, whereas the garbage
        // options file falls back to Checked.
        if (breaker == QStringLiteral("nul")) {
            QCOMPARE(form->cb_MainMenu->checkState(), Qt::Unchecked);
            QCOMPARE(form->tb_GameSpeed->value(), 1);
        }
        if (breaker == QStringLiteral("huge")) {
            // Too large to be the game's: not read, so the defaults show; a save is refused.
            QCOMPARE(form->cb_MainMenu->checkState(), Qt::Checked);
            // The file does begin with MainMenu=0, so the Checked above shows that not even its
            // start was used.
            QTest::mouseClick(form->btOk, Qt::LeftButton);
            QStringList saved;
            // section() keeps the text before the first carriage return, so whatever a message
            // says after its first line is not compared.
            for (const ShownBox& b : MsgBoxSeam::TakeBoxes())
                saved << b.Caption + u':' + b.Text.section(u'\r', 0, 0);
            QCOMPARE(saved, (QStringList{"Hinweis:Konnte Ini-Datei nicht schreiben:",
                                         "Speichern:Speichern war nicht erfolgreich..."}));
            // Still 67108864 bytes: the refused save neither shortened nor replaced the file.
            QCOMPARE(QFileInfo(game + "Quelvaris.ini").size(), 64LL << 20);
        }
    }
};

// The class is declared in this .cpp, so its moc output has to be included below; without it the
// meta-object that Q_OBJECT declares would be undefined at link time.
QTEST_MAIN(TestBadInput)
#include "test_badinput.moc"
