// A save of several files cut off at any moment: the next start finishes it onto the files it
// saw, never while Wine runs, never outside its own folders; a save still running is left
// alone whatever its process number; two editors never mix their saves of one prefix.
#include "hivefixture.h"
#include "lockholder.h"
#include "save/atomicfile.h"
#include "save/prefixlock.h"
#include "save/preparedfile.h"
#include "save/recovery.h"
#include "save/replacementset.h"
#include "save/saverecord.h"
#include "testprefix.h"
#include "winapi/wineprefix.h"
#include "wine/hiverecovery.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `work` in a child process that ends without cleaning up, as a killed save does.
void InChild(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
}

QStringList Entries(const QString& dir, const QString& pattern) {
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

class TestSaves : public QObject {
    Q_OBJECT
    QTemporaryDir m_state;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_prefix, m_game;
    QStringList m_files;

    SaveScope Scope() const { return {m_prefix, {}}; }
    QStringList Records() const { return Entries(m_state.path(), QStringLiteral("save-*")); }
    QStringList Temporaries() const {
        return Entries(m_game, QStringLiteral(".*.qv*")) + Entries(m_prefix, QStringLiteral(".*.qv*"));
    }

    // Saves new content into the three files (absent before, so that a folder in a file's
    // place can make its rename fail) and ends after `renamed` renames, as a kill there would.
    void interruptedSave(int renamed, bool withValue = false) {
        InChild([&] {
            ReplacementSet set(Scope());
            for (const QString& f : m_files)
                set.Add(f, {f.endsWith(".reg") ? GameUserReg("\"Locale\"=\"Danish\"\n") : QByteArray("new")});
            if (withValue)
                set.RecordValue(m_files[1], false, QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf"),
                                QStringLiteral("Locale"), QStringLiteral("Danish"));
            for (int i = renamed; i < m_files.size(); ++i)
                QDir().mkdir(m_files[i]);
            set.Commit();
        });
        for (int i = renamed; i < m_files.size(); ++i)
            QDir().rmdir(m_files[i]);
    }

private slots:
    void initTestCase() { SetSaveStateFolder(m_state.path()); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefix = m_dir->path() + QStringLiteral("/pfx");
        m_game = m_prefix + QStringLiteral("/drive_c/Games/Quelvaris");
        QDir().mkpath(m_game);
        SetWinePrefix(m_prefix);
        m_files = QStringList{m_game + "/a.ini", m_prefix + "/user.reg", m_game + "/data"};
        // The user.reg sits in the prefix, the others in the game folder below it.
    }
    void cleanup() {
        for (const QString& r : Records())
            QFile::remove(m_state.path() + u'/' + r);
    }

    // The next start carries out a save cut off after any of its renames; a save changed
    // meanwhile by another program keeps that program's content (a hive gets the save's
    // values on top), and the start says which files kept it.
    void recovery_data() {
        QTest::addColumn<int>("renamed");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("notApplied"); // file names
        for (int k = 0; k <= 3; ++k)
            QTest::addRow("after %d of 3 renames", k) << k << "" << QStringList{};
        QTest::newRow("the options file changed by another program") << 0 << "ini" << QStringList{"a.ini"};
        QTest::newRow("the hive changed by Wine: the save's value set in it") << 1 << "hive" << QStringList{};
    }
    void recovery() {
        QFETCH(int, renamed);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, notApplied);
        interruptedSave(renamed, true);
        QCOMPARE(Temporaries().size(), 3 - renamed);
        QCOMPARE(Records().size(), renamed < 3 ? 1 : 0);
        const QByteArray wineHive = GameUserReg("\"ProfileName\"=\"Wine\"\n");
        if (meanwhile == "ini") TestPrefix::write(m_files[0], "theirs");
        if (meanwhile == "hive") TestPrefix::write(m_files[1], wineHive);
        const RecoveryReport report = FinishInterruptedSaves(Scope(), WineRecoveryHooks());
        QStringList names;
        for (const QString& f : report.NotApplied)
            names << QFileInfo(f).fileName();
        QCOMPARE(names, notApplied);
        QVERIFY(!report.WineRunning);
        QCOMPARE(TestPrefix::read(m_files[0]), QByteArray(meanwhile == "ini" ? "theirs" : "new"));
        QCOMPARE(TestPrefix::read(m_files[2]), QByteArray("new"));
        const QByteArray hive = TestPrefix::read(m_files[1]);
        if (meanwhile == "hive") {
            QVERIFY(hive.contains("\"ProfileName\"=\"Wine\"")); // Wine's own change kept
            QVERIFY(hive.contains("\"Locale\"=\"Danish\""));    // and the save's value set
        } else {
            QCOMPARE(hive, GameUserReg("\"Locale\"=\"Danish\"\n"));
        }
        QVERIFY(Temporaries().isEmpty());
        QVERIFY(Records().isEmpty());
    }

    // While a Wine server of the prefix runs nothing is replaced; the start says why, and a
    // later start carries the save out.
    void recoveryWaitsForWine() {
        interruptedSave(0);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(m_prefix).constData(), &st) == 0);
        const QString dir = QStringLiteral("/tmp/.wine-%1/server-%2-%3")
                                .arg(::getuid())
                                .arg(quint64(st.st_dev), 0, 16)
                                .arg(quint64(st.st_ino), 0, 16);
        QDir().mkpath(dir);
        {
            LockHolder server(dir + QStringLiteral("/lock"));
            const RecoveryReport report = FinishInterruptedSaves(Scope(), WineRecoveryHooks());
            QVERIFY(report.WineRunning);
            QVERIFY(!QFileInfo::exists(m_files[0]));
            QCOMPARE(Records().size(), 1);
        }
        QDir(dir).removeRecursively();
        QVERIFY(!FinishInterruptedSaves(Scope(), WineRecoveryHooks()).WineRunning);
        QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("new"));
        QVERIFY(Records().isEmpty());
    }

    // A folder of the save that is missing (a drive not mounted yet) keeps the record for a
    // start that finds it again.
    void missingFolder() {
        interruptedSave(0);
        const QString away = m_dir->path() + QStringLiteral("/away");
        QVERIFY(QDir().rename(m_prefix + "/drive_c", away));
        FinishInterruptedSaves(Scope(), WineRecoveryHooks());
        QCOMPARE(Records().size(), 1);
        QVERIFY(!QFileInfo::exists(m_files[1]));
        QVERIFY(QDir().rename(away, m_prefix + "/drive_c"));
        FinishInterruptedSaves(Scope(), WineRecoveryHooks());
        for (const QString& f : {m_files[0], m_files[2]})
            QCOMPARE(TestPrefix::read(f), QByteArray("new"));
        QVERIFY(Records().isEmpty());
    }

    // A save whose process still runs is left alone, however its records and temporaries are
    // named; once it is gone (killed before its commit), what it left is cleared away.
    void liveSave() {
        AllowUnnamedTemporaries(false); // named from the start: something to leave behind
        LiveChild saver([&] {
            auto* set = new ReplacementSet(Scope()); // never destroyed: as a kill leaves it
            set->Add(m_files[0], {QByteArrayView("new")});
        });
        AllowUnnamedTemporaries(true);
        QCOMPARE(Records().size(), 1);
        QCOMPARE(Temporaries().size(), 1);
        FinishInterruptedSaves(Scope(), WineRecoveryHooks());
        // A second save of the same file does not take the running one's temporary for stale.
        QVERIFY(WriteFileAtomically(m_files[0], QByteArrayView("other")));
        QCOMPARE(Records().size(), 1);
        QCOMPARE(Temporaries().size(), 1);
        saver.Kill();
        FinishInterruptedSaves(Scope(), WineRecoveryHooks());
        QVERIFY(Records().isEmpty());
        QVERIFY(WriteFileAtomically(m_files[0], QByteArrayView("mine")));
        QVERIFY(Temporaries().isEmpty());
        QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("mine"));
    }

    // A record that names anything but its own temporaries beside files in its prefix and game
    // folder is damaged: it is removed, and no file outside is touched.
    void foreignRecords_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a path with ..") << "dotdot";
        QTest::newRow("a file outside the prefix") << "outside";
        QTest::newRow("a folder link out of the prefix") << "link";
        QTest::newRow("a temporary of another mark") << "foreign mark";
        QTest::newRow("an undecided record naming a file of the player") << "undecided";
        QTest::newRow("a record as a link to a file of the player") << "record link";
    }
    void foreignRecords() {
        QFETCH(QString, kind);
        const QString outside = m_dir->path() + QStringLiteral("/home");
        QDir().mkpath(outside);
        const QString victim = outside + QStringLiteral("/.bashrc");
        TestPrefix::write(victim, "mine");
        QVERIFY(QFile::link(outside, m_prefix + "/linked"));
        const QByteArray mark = "0123456789abcdef";
        SaveRecord r;
        r.Mark = mark;
        r.Prefix = QFile::encodeName(m_prefix).toStdString();
        r.Roots << r.Prefix;
        r.Decided = kind != "undecided";
        std::string dir = QFile::encodeName(outside).toStdString();
        if (kind == "dotdot" || kind == "link")
            dir = r.Prefix + (kind == "dotdot" ? "/drive_c/../../home" : "/linked");
        const std::string temp =
            dir + "/" + TemporaryName(".bashrc", kind == "foreign mark" ? "fedcba9876543210" : mark);
        TestPrefix::write(
            QFile::decodeName(QByteArray::fromStdString(QFile::encodeName(outside).toStdString() + "/" +
                                                        temp.substr(temp.rfind('/') + 1))),
            "theirs");
        const std::string keep = QFile::encodeName(outside).toStdString() + "/.x.qvKEEP-ME";
        TestPrefix::write(QString::fromStdString(keep), "keep");
        r.Files.append({temp, dir + "/.bashrc", dir, std::nullopt, IdentityOf(temp)});
        if (kind == "undecided") r.Files.append({keep, QFile::encodeName(victim).toStdString(), dir, {}, {}});
        const QString record =
            m_state.path() + QStringLiteral("/save-") + QString::fromLatin1(mark) + ".intent";
        if (kind == "record link") {
            TestPrefix::write(outside + "/notes.txt", SaveRecordText(r));
            QVERIFY(QFile::link(outside + "/notes.txt", record));
        } else {
            TestPrefix::write(record, SaveRecordText(r));
        }
        FinishInterruptedSaves(Scope(), WineRecoveryHooks());
        QCOMPARE(TestPrefix::read(victim), QByteArray("mine"));
        QCOMPARE(TestPrefix::read(QString::fromStdString(keep)), QByteArray("keep"));
        QCOMPARE(Entries(outside, QStringLiteral("*.qv*")).size(), 2); // not provably ours: kept
        if (kind == "record link") {
            QCOMPARE(TestPrefix::read(outside + "/notes.txt"), SaveRecordText(r));
            QFile::remove(record);
        } else {
            QVERIFY(Records().isEmpty());
        }
    }

    // One editor saves a prefix at a time: a second one's lock waits and then gives up.
    void oneSaveAtATime() {
        LiveChild other([&] { (void)PrefixSaveLock::Acquire(m_prefix, 0).release(); }); // held until killed
        QVERIFY(!PrefixSaveLock::Acquire(m_prefix, 200));
        other.Kill();
        QVERIFY(PrefixSaveLock::Acquire(m_prefix, 200));
    }

    // A record cut off while it was written, or of another version, is removed and nothing
    // is renamed.
    void damagedRecord_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("cut off") << QByteArray("save-0123456789abcdef.intent")
                                 << QByteArray("quelvaris-config save 2\n");
        QTest::newRow("garbage") << QByteArray("save-0123456789abcdef.intent") << QByteArray("\x01\x02");
        QTest::newRow("an older version's")
            << QByteArray("save-4242.intent") << QByteArray("quelvaris-config save\nend\n");
        QTest::newRow("without a mark") << QByteArray("save-abc.intent") << QByteArray("x");
    }
    void damagedRecord() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, text);
        TestPrefix::write(m_files[0], "old");
        TestPrefix::write(m_state.path() + u'/' + QString::fromLatin1(name), text);
        FinishInterruptedSaves(Scope(), WineRecoveryHooks());
        QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("old"));
        QVERIFY(Records().isEmpty());
    }

    // Where no record can be kept (the state folder cannot be made), the save still goes through.
    void saveWithoutStateFolder() {
        SetSaveStateFolder(QStringLiteral("/proc/no-such-folder"));
        TestPrefix::write(m_files[0], "old");
        {
            ReplacementSet set(Scope());
            QVERIFY(set.Add(m_files[0], {QByteArrayView("new")}));
            QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("old")); // prepared only
            QVERIFY(set.Commit());
        }
        SetSaveStateFolder(m_state.path());
        QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("new"));
        QVERIFY(Temporaries().isEmpty());
    }

    // Records read back as they were written.
    void recordText() {
        SaveRecord r;
        r.Mark = "00ff00ff00ff00ff";
        r.Prefix = "/home/p/pfx";
        r.Roots = {"/home/p/pfx", "/mnt/Spiele"};
        r.Files.append({"/home/p/pfx/.user.reg.qv00ff00ff00ff00ff", "/home/p/pfx/user.reg", "/home/p/pfx",
                        FileIdentity{1, 2, 3, 4, 5}, FileIdentity{6, 7, 0, 0, 0}});
        r.Files.append(
            {"/mnt/Spiele/.a b.qv00ff00ff00ff00ff.Ab1234", "/mnt/Spiele/a b", "/mnt/Spiele", {}, {}});
        r.Values.append({"/home/p/pfx/user.reg", false, "Software\\X", QStringLiteral("Löwe"), "1"});
        r.Values.append({"/home/p/pfx/user.reg", false, "Software\\Y", std::nullopt, ""});
        r.Decided = true;
        const auto back = ParseSaveRecord(SaveRecordText(r));
        QVERIFY(back);
        QCOMPARE(SaveRecordText(*back), SaveRecordText(r));
        QCOMPARE(back->Values, r.Values);
    }
};

QTEST_GUILESS_MAIN(TestSaves)
#include "test_saves.moc"
