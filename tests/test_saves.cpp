// A save of several files cut off at any moment: the next start finishes it onto the files it
// saw, under the prefix's lock, never while Wine runs, never outside its own folders; a save
// still running is left alone whatever its process number; two editors never mix their saves
// of one prefix; where that cannot be promised, nothing is written unless the player says so.
#include "hivefixture.h"
#include "lockholder.h"
#include "mounts.h"
#include "needtool.h"
#include "os/fileidentity.h"
#include "save/atomicfile.h"
#include "save/ownfiles.h"
#include "save/prefixlock.h"
#include "save/preparedfile.h"
#include "save/recordfile.h"
#include "save/saverecord.h"
#include "save/transaction.h"
#include "testprefix.h"
#include "winapi/wineprefix.h"
#include "wine/hiverecovery.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>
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

const QString kIntf = QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf");

} // namespace

class TestSaves : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_stateDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_prefix, m_game;
    QStringList m_files;

    SaveScope Scope() const { return {m_prefix, {}}; }
    QStringList Records() const { return Entries(m_stateDir, QStringLiteral("save-*")); }
    QStringList Temporaries() const {
        return Entries(m_game, QStringLiteral(".*.qv*")) + Entries(m_prefix, QStringLiteral(".*.qv*"));
    }
    static QByteArray Content(const QString& file, const QByteArray& which) {
        return file.endsWith(".reg") ? GameUserReg("\"Locale\"=\"" + which + "\"\n") : which;
    }

    // Saves new content into the three files (absent before, so that a folder in a file's
    // place can make its rename fail; or, `overMounts`, present and each bind-mounted onto
    // itself, which makes a rename over it fail the same) and ends after `renamed` renames, as
    // a kill there would.
    void interruptedSave(int renamed, bool withValue = false, bool overMounts = false) {
        InChild([&] {
            SaveTransaction save(Scope(), WineRecoveryHooks());
            if (save.Begin(0, nullptr) != SaveTransaction::Start::Ready) return;
            for (const QString& f : m_files)
                save.Files().Add(
                    f, {f.endsWith(".reg") ? GameUserReg("\"Locale\"=\"Danish\"\n") : QByteArray("new")});
            if (withValue)
                save.Files().RecordValue(m_files[1], false, kIntf, QStringLiteral("Locale"),
                                         QStringLiteral("Danish"));
            for (int i = renamed; i < m_files.size(); ++i) {
                const QByteArray file = QFile::encodeName(m_files[i]);
                if (overMounts)
                    ::mount(file.constData(), file.constData(), nullptr, MS_BIND, nullptr);
                else
                    QDir().mkdir(m_files[i]);
            }
            save.Commit(nullptr);
        });
        for (int i = renamed; i < m_files.size(); ++i)
            if (overMounts)
                Unmount(m_files[i]);
            else
                QDir().rmdir(m_files[i]);
    }
    // What a start does first.
    RecoveryReport Recover(const RecoveryHooks& hooks = WineRecoveryHooks()) {
        SaveTransaction start(Scope(), hooks);
        if (!start.Recover(0)) return {};
        return start.Recovery();
    }
    // A whole save of `content` into the three files, by this process.
    SaveTransaction::Result Save(const QByteArray& content, int waitMs = 0) {
        SaveTransaction save(Scope(), WineRecoveryHooks());
        SaveTransaction::Result refused;
        refused.Outcome = SaveTransaction::Result::Cancelled;
        if (save.Begin(waitMs, nullptr) != SaveTransaction::Start::Ready) return refused;
        for (const QString& f : m_files)
            save.Files().Add(f, {Content(f, content)});
        return save.Commit(nullptr);
    }
    void WriteRecord(const SaveRecord& r) {
        TestPrefix::write(m_stateDir + "/save-" + QString::fromLatin1(r.Mark) + ".intent", SaveRecordText(r));
    }

private slots:
    void initTestCase() {
        m_stateDir = m_root.path() + QStringLiteral("/state");
        SetSaveStateFolder(m_stateDir);
    }
    void init() {
        m_stateDir = m_root.path() + QStringLiteral("/state");
        SetSaveStateFolder(m_stateDir);
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefix = m_dir->path() + QStringLiteral("/pfx");
        m_game = m_prefix + QStringLiteral("/drive_c/Games/Quelvaris");
        QDir().mkpath(m_game);
        SetWinePrefix(m_prefix);
        m_files = QStringList{m_game + "/a.ini", m_prefix + "/user.reg", m_game + "/data"};
        // The user.reg sits in the prefix, the others in the game folder below it.
    }
    void cleanup() {
        SetSaveStateFolder(m_stateDir);
        QDir(m_stateDir).removeRecursively();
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
        const RecoveryReport report = Recover();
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
    // later start carries the save out. Meanwhile a save does not replace the files the
    // waiting one still has to, and says which; a save of other files goes through.
    void recoveryWaitsForWine() {
        interruptedSave(1);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(m_prefix).constData(), &st) == 0);
        const QString dir = QStringLiteral("/tmp/.wine-%1/server-%2-%3")
                                .arg(::getuid())
                                .arg(quint64(st.st_dev), 0, 16)
                                .arg(quint64(st.st_ino), 0, 16);
        QDir().mkpath(dir);
        {
            LockHolder server(dir + QStringLiteral("/lock"));
            const RecoveryReport report = Recover();
            QVERIFY(report.WineRunning);
            QVERIFY(!QFileInfo::exists(m_files[1]));
            QCOMPARE(Records().size(), 1);
            const SaveTransaction::Result held = Save("later");
            QCOMPARE(held.Outcome, SaveTransaction::Result::Held);
            QCOMPARE(held.Files, (QStringList{m_files[1], m_files[2]}));
            QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("new")); // renamed before the kill
            QVERIFY(!QFileInfo::exists(m_files[2]));
            QCOMPARE(Temporaries().size(), 2); // the waiting save's own
            // A file the waiting save does not hold is saved.
            SaveTransaction other(Scope(), WineRecoveryHooks());
            QCOMPARE(other.Begin(0, nullptr), SaveTransaction::Start::Ready);
            QVERIFY(other.Files().Add(m_game + "/b.ini", {QByteArrayView("b")}));
            QCOMPARE(other.Commit(nullptr).Outcome, SaveTransaction::Result::Saved);
        }
        QDir(dir).removeRecursively();
        QVERIFY(!Recover().WineRunning);
        QCOMPARE(TestPrefix::read(m_files[2]), QByteArray("new"));
        QCOMPARE(TestPrefix::read(m_game + "/b.ini"), QByteArray("b"));
        QVERIFY(Records().isEmpty());
        QVERIFY(Temporaries().isEmpty());
    }

    // A folder of the save that is missing (a drive not mounted yet) keeps the record for a
    // start that finds it again.
    void missingFolder() {
        interruptedSave(0);
        const QString away = m_dir->path() + QStringLiteral("/away");
        QVERIFY(QDir().rename(m_prefix + "/drive_c", away));
        Recover();
        QCOMPARE(Records().size(), 1);
        QVERIFY(!QFileInfo::exists(m_files[1]));
        QVERIFY(QDir().rename(away, m_prefix + "/drive_c"));
        Recover();
        for (const QString& f : {m_files[0], m_files[2]})
            QCOMPARE(TestPrefix::read(f), QByteArray("new"));
        QVERIFY(Records().isEmpty());
    }

    // A save whose process still runs is left alone, however its records and temporaries are
    // named, even where it holds no lock of the prefix (an editor of an older kind); once it is
    // gone (killed before its commit), what it left is cleared away.
    void liveSave() {
        AllowUnnamedTemporaries(false); // named from the start: something to leave behind
        LiveChild saver([&] {
            // Never destroyed: as a kill leaves them.
            auto* state = new std::optional<StateFolder>(StateFolder::Open(true));
            auto* files = new ReplacementSet(NewMark(), &**state);
            auto* record = new RecordFile(**state, files->Mark());
            SaveRecord r;
            r.Mark = files->Mark();
            r.Prefix = QFile::encodeName(m_prefix).toStdString();
            r.Roots << r.Prefix;
            files->Add(m_files[0], {QByteArrayView("new")});
            r.Files.append(files->Files()[0]);
            record->Write(r, false);
        });
        AllowUnnamedTemporaries(true);
        QCOMPARE(Records().size(), 1);
        QCOMPARE(Temporaries().size(), 1);
        Recover();
        // A second save of the same file does not take the running one's temporary for stale.
        QVERIFY(WriteFileAtomically(m_files[0], QByteArrayView("other")));
        QCOMPARE(Records().size(), 1);
        QCOMPARE(Temporaries().size(), 1);
        saver.Kill();
        Recover();
        QVERIFY(Records().isEmpty());
        QVERIFY(WriteFileAtomically(m_files[0], QByteArrayView("mine")));
        QVERIFY(Temporaries().isEmpty());
        QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("mine"));
    }

    // A record that names anything but its own temporaries beside files in its prefix and game
    // folder is damaged: it is removed, and no file outside is touched. Anything else in the
    // state folder that is no record of ours goes too.
    void foreignRecords_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a path with ..") << "dotdot";
        QTest::newRow("a file outside the prefix") << "outside";
        QTest::newRow("a folder link out of the prefix") << "link";
        QTest::newRow("a temporary of another mark") << "foreign mark";
        QTest::newRow("an undecided record naming a file of the player") << "undecided";
        QTest::newRow("a record as a link to a file of the player") << "record link";
        QTest::newRow("a record as a FIFO") << "record fifo";
        if (::geteuid() == 0) QTest::newRow("another user's record") << "foreign owner";
        QTest::newRow("a temporary that is a second name of a file of the player") << "hard link";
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
        if (kind == "hard link") dir = QFile::encodeName(m_game).toStdString();
        const std::string temp = dir + "/" +
                                 TemporaryName(kind == "hard link" ? "a.ini" : ".bashrc",
                                               kind == "foreign mark" ? "fedcba9876543210" : mark);
        const std::string tempInOutside =
            QFile::encodeName(kind == "hard link" ? m_game : outside).toStdString() + "/" +
            temp.substr(temp.rfind('/') + 1);
        if (kind == "hard link") {
            TestPrefix::write(m_files[0], "old");
            QVERIFY(::link(QFile::encodeName(victim).constData(), tempInOutside.c_str()) == 0);
        } else {
            TestPrefix::write(QFile::decodeName(QByteArray::fromStdString(tempInOutside)), "theirs");
        }
        const std::string keep = QFile::encodeName(outside).toStdString() + "/.x.qvKEEP-ME";
        TestPrefix::write(QString::fromStdString(keep), "keep");
        const std::string target =
            kind == "hard link" ? QFile::encodeName(m_files[0]).toStdString() : dir + "/.bashrc";
        r.Files.append(
            {temp, target, dir, kind == "hard link" ? IdentityOf(target) : std::nullopt, IdentityOf(temp)});
        if (kind == "undecided") r.Files.append({keep, QFile::encodeName(victim).toStdString(), dir, {}, {}});
        const QString record = m_stateDir + QStringLiteral("/save-") + QString::fromLatin1(mark) + ".intent";
        QDir().mkpath(m_stateDir);
        if (kind == "record link") {
            TestPrefix::write(outside + "/notes.txt", SaveRecordText(r));
            QVERIFY(QFile::link(outside + "/notes.txt", record));
        } else if (kind == "record fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(record).constData(), 0600) == 0);
        } else {
            TestPrefix::write(record, SaveRecordText(r));
            if (kind == "foreign owner")
                QVERIFY(::chown(QFile::encodeName(record).constData(), 4242, 4242) == 0);
        }
        Recover();
        QCOMPARE(TestPrefix::read(victim), QByteArray("mine"));
        QCOMPARE(TestPrefix::read(QString::fromStdString(keep)), QByteArray("keep"));
        if (kind == "hard link") {
            QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("old"));
        } else {
            QCOMPARE(Entries(outside, QStringLiteral("*.qv*")).size(), 2); // not provably ours: kept
        }
        if (kind == "record link") QCOMPARE(TestPrefix::read(outside + "/notes.txt"), SaveRecordText(r));
        QVERIFY(Records().isEmpty());
    }

    // A record of a prefix that is gone is removed; one of a prefix on a drive that is not
    // there (its folder above missing too) stays, as does one of another prefix, and one of
    // this prefix whose game folder this start does not know.
    void recordsOfOtherPrefixes() {
        const QString other = m_dir->path() + QStringLiteral("/other");
        QDir().mkpath(other);
        const QList<std::pair<QByteArray, QString>> prefixes{{"00000000000000aa", m_dir->path() + "/gone"},
                                                             {"00000000000000bb", "/no/such/drive/pfx"},
                                                             {"00000000000000cc", other}};
        for (const auto& [mark, prefix] : prefixes) {
            SaveRecord r;
            r.Mark = mark;
            r.Prefix = QFile::encodeName(prefix).toStdString();
            r.Roots << r.Prefix;
            r.Decided = true;
            WriteRecord(r);
        }
        SaveRecord elsewhere;
        elsewhere.Mark = "00000000000000dd";
        elsewhere.Prefix = QFile::encodeName(m_prefix).toStdString();
        elsewhere.Roots << elsewhere.Prefix << QFile::encodeName(other).toStdString();
        elsewhere.Files.append({QFile::encodeName(other).toStdString() + "/.a.ini.qv00000000000000dd",
                                QFile::encodeName(other).toStdString() + "/a.ini",
                                QFile::encodeName(other).toStdString(), std::nullopt, std::nullopt});
        elsewhere.Decided = true;
        WriteRecord(elsewhere);
        Recover();
        QCOMPARE(Records(), (QStringList{"save-00000000000000bb.intent", "save-00000000000000cc.intent",
                                         "save-00000000000000dd.intent"}));
    }

    // What saves without a record (unprotected, or killed before they had one) and the
    // program's own files left is cleared away when the file is next written; a temporary of
    // another program's name stays.
    void leftoverTemporaries() {
        TestPrefix::write(m_game + "/.a.ini.qv0123456789abcdef", "left by an unprotected save");
        TestPrefix::write(m_game + "/.a.ini.qv0123456789abcdef.Ab12Cd", "left by a named one");
        TestPrefix::write(m_game + "/.a.ini.tmp", "another program's");
        const QString cache = m_dir->path() + "/cache/quelvaris-config";
        TestPrefix::write(cache + "/.prefixes.0123456789abcdef", "left by a writer");
        QCOMPARE(Save("new").Outcome, SaveTransaction::Result::Saved);
        QVERIFY(WriteOwnFile(cache + "/prefixes", "cache"));
        QCOMPARE(Temporaries(), QStringList());
        QCOMPARE(Entries(m_game, ".*"), (QStringList{".a.ini.tmp"}));
        QCOMPARE(Entries(cache, "*"), (QStringList{"prefixes"}));
    }

    // One editor saves a prefix at a time: a second one's lock waits and then gives up.
    void oneSaveAtATime() {
        const auto state = StateFolder::Open(true);
        QVERIFY(state);
        LiveChild other(
            [&] { (void)PrefixSaveLock::Acquire(*state, m_prefix, 0).release(); }); // held until killed
        int error = -1;
        QVERIFY(!PrefixSaveLock::Acquire(*state, m_prefix, 200, &error));
        QCOMPARE(error, 0);
        other.Kill();
        QVERIFY(PrefixSaveLock::Acquire(*state, m_prefix, 200));
    }

    // An editor that starts while another one's save was cut off finishes that save under the
    // prefix's lock, here setting its values in a hive that Wine changed since; a third
    // editor's save waits for it, and its set is whole afterwards, not partly overwritten by
    // the recovery.
    void recoveryUnderTheLock() {
        interruptedSave(1, true);
        TestPrefix::write(m_files[1], GameUserReg("\"ProfileName\"=\"Wine\"\n"));
        int started[2];
        QVERIFY(::pipe(started) == 0);
        const pid_t starting = ::fork();
        if (starting == 0) {
            // A slow start: it holds the lock while it sets the values in the hive.
            RecoveryHooks hooks = WineRecoveryHooks();
            hooks.SetValues = [&](const std::string& hive, const QList<RecordedValue>& values, int& error) {
                (void)!::write(started[1], "r", 1);
                ::usleep(400000);
                return ApplyValues(hive, values, error);
            };
            Recover(hooks);
            ::_exit(0);
        }
        char c;
        QCOMPARE(::read(started[0], &c, 1), ssize_t(1)); // the recovery holds the lock now
        QCOMPARE(Save("third", 10000).Outcome, SaveTransaction::Result::Saved);
        ::waitpid(starting, nullptr, 0);
        ::close(started[0]);
        ::close(started[1]);
        for (const QString& f : m_files)
            QCOMPARE(TestPrefix::read(f), Content(f, "third"));
        QVERIFY(Records().isEmpty());
        QVERIFY(Temporaries().isEmpty());
    }

    // A record cut off while it was written, or of another version, is removed and nothing
    // is renamed.
    void damagedRecord_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("cut off") << QByteArray("save-0123456789abcdef.intent")
                                 << QByteArray("quelvaris-config save 3\n");
        QTest::newRow("garbage") << QByteArray("save-0123456789abcdef.intent") << QByteArray("\x01\x02");
        QTest::newRow("an older version's")
            << QByteArray("save-4242.intent") << QByteArray("quelvaris-config save\nend\n");
        QTest::newRow("without a mark") << QByteArray("save-abc.intent") << QByteArray("x");
    }
    void damagedRecord() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, text);
        TestPrefix::write(m_files[0], "old");
        TestPrefix::write(m_stateDir + u'/' + QString::fromLatin1(name), text);
        Recover();
        QCOMPARE(TestPrefix::read(m_files[0]), QByteArray("old"));
        QVERIFY(Records().isEmpty());
    }

    // Where the save cannot be protected, nothing is written before the player has said yes:
    // the state folder cannot be made, is read-only, is full, is a link that another user
    // planted, or its file system grants a lock twice.
    void unprotected_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");
        QTest::newRow("cannot be made") << "missing" << int(Unprotected::FolderUnusable);
        QTest::newRow("read-only") << "read-only" << int(Unprotected::FolderUnusable);
        QTest::newRow("full") << "full" << int(Unprotected::FolderFull);
        QTest::newRow("a link of another user") << "foreign link" << int(Unprotected::FolderUnusable);
        QTest::newRow("locks granted twice (bindfs)") << "bindfs" << int(Unprotected::LocksShared);
    }
    void unprotected() {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        const QString base = m_dir->path() + QStringLiteral("/statebase");
        std::optional<LiveChild> fuse;
        if (kind == "missing") {
            SetSaveStateFolder(QStringLiteral("/proc/no-such-folder/quelvaris-config"));
        } else {
            QV_NEED_TOOL(EnterOwnMountNamespace(), "root (mounts of the suite's own)");
            if (kind == "read-only") QVERIFY(MountTmpfs(base, 1 << 20, QStringLiteral("ro")));
            if (kind == "full") {
                QVERIFY(MountTmpfs(base, 64 * 1024));
                QDir().mkpath(base + "/quelvaris-config");
                QFile fill(base + "/fill");
                QVERIFY(fill.open(QIODevice::WriteOnly));
                while (fill.write(QByteArray(4096, 'x')) == 4096) {
                }
            }
            if (kind == "foreign link") {
                // A player's state folder, a link to root's own: a root start with the
                // player's home must not write there.
                const QString player = base + "/home/player/.local/state";
                const QString rootOwn = base + "/root-only";
                QDir().mkpath(player);
                QDir().mkpath(rootOwn);
                TestPrefix::write(rootOwn + "/save-0123456789abcdef.intent", "root's");
                QVERIFY(QFile::link(rootOwn, player + "/quelvaris-config"));
                for (const QString& d : {base + "/home/player", base + "/home/player/.local", player})
                    QVERIFY(::chown(QFile::encodeName(d).constData(), 1000, 1000) == 0);
                QVERIFY(::lchown(QFile::encodeName(player + "/quelvaris-config").constData(), 1000, 1000) ==
                        0);
                SetSaveStateFolder(player + "/quelvaris-config");
            }
            if (kind == "bindfs") {
                QV_NEED_TOOL(HaveProgram("bindfs") && QFileInfo::exists("/dev/fuse"), "bindfs and FUSE");
                QDir().mkpath(base + "/real");
                QDir().mkpath(base + "/view");
                QVERIFY(Run("bindfs",
                            {"--enable-lock-forwarding", "--multithreaded", base + "/real", base + "/view"}));
            }
            if (kind != "foreign link")
                SetSaveStateFolder(base + (kind == "bindfs" ? "/view" : "") + "/quelvaris-config");
        }
        for (const bool yes : {false, true}) {
            QList<Unprotected> asked;
            bool written = false;
            SaveTransaction save(Scope(), WineRecoveryHooks());
            const auto start = save.Begin(0, [&](const Unprotected& why) {
                asked << why;
                written = written || !Temporaries().isEmpty() || QFileInfo::exists(m_files[0]);
                return yes;
            });
            QVERIFY2(!written, "asked before anything is written");
            QCOMPARE(asked.size(), 1);
            QCOMPARE(int(asked[0].Reason), reason);
            QCOMPARE(asked[0].Folder, SaveStateFolder());
            QCOMPARE(start, yes ? SaveTransaction::Start::Ready : SaveTransaction::Start::Cancelled);
            if (!yes) continue;
            for (const QString& f : m_files)
                QVERIFY(save.Files().Add(f, {Content(f, "new")}));
            QCOMPARE(save.Commit(nullptr).Outcome, SaveTransaction::Result::Saved);
        }
        for (const QString& f : m_files)
            QCOMPARE(TestPrefix::read(f), Content(f, "new"));
        QVERIFY(Temporaries().isEmpty());
        if (kind == "foreign link")
            QCOMPARE(TestPrefix::read(base + "/root-only/save-0123456789abcdef.intent"),
                     QByteArray("root's"));
        if (kind != "missing") {
            SetSaveStateFolder(m_stateDir);
            for (const QString& dir : {base + "/view", base})
                if (QFileInfo(dir).isDir()) Unmount(dir);
        }
    }

    // A record written when the state folder was full at the commit: the player is asked
    // before any file is replaced; no keeps every file as it was.
    void stateFolderFullAtCommit() {
        QV_NEED_TOOL(EnterOwnMountNamespace(), "root (mounts of the suite's own)");
        const QString base = m_dir->path() + QStringLiteral("/statebase");
        QVERIFY(MountTmpfs(base, 64 * 1024));
        SetSaveStateFolder(base + "/quelvaris-config");
        for (const QString& f : m_files)
            TestPrefix::write(f, Content(f, "old"));
        {
            SaveTransaction save(Scope(), WineRecoveryHooks());
            QCOMPARE(save.Begin(0, nullptr), SaveTransaction::Start::Ready);
            for (const QString& f : m_files)
                QVERIFY(save.Files().Add(f, {Content(f, "new")}));
            QFile fill(base + "/fill");
            QVERIFY(fill.open(QIODevice::WriteOnly));
            while (fill.write(QByteArray(512, 'x')) == 512) {
            }
            QList<Unprotected> asked;
            const auto result = save.Commit([&](const Unprotected& why) {
                asked << why;
                return false;
            });
            QCOMPARE(result.Outcome, SaveTransaction::Result::Cancelled);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].Reason, Unprotected::FolderFull);
        }
        for (const QString& f : m_files)
            QCOMPARE(TestPrefix::read(f), Content(f, "old"));
        QVERIFY(Temporaries().isEmpty());
        SetSaveStateFolder(m_stateDir);
        Unmount(base);
    }

    // A recovery that cannot write the hive it has to set values in (the disk full) keeps the
    // save's record and temporary for a later start, and says what failed; the later start
    // sets the values.
    void failedMerge() {
        interruptedSave(1, true);
        const QByteArray wineHive =
            GameUserReg("\"ProfileName\"=\"Wine\"\n\"Padding\"=\"" + QByteArray(8000, 'p') + "\"\n");
        TestPrefix::write(m_files[1], wineHive); // Wine wrote it meanwhile: the values are set in it
        RecoveryReport report;
        {
            const FileSizeLimit full(4096);
            report = Recover();
        }
        QCOMPARE(report.Failed.size(), 1);
        QCOMPARE(report.Failed[0].Path, m_files[1]);
        QCOMPARE(report.Failed[0].Error, EFBIG);
        QVERIFY(report.NotApplied.isEmpty());
        QCOMPARE(TestPrefix::read(m_files[1]), wineHive);
        QCOMPARE(Records().size(), 1);
        // The next start: every value set, the record gone.
        report = Recover();
        QVERIFY(report.Failed.isEmpty() && report.NotApplied.isEmpty());
        QVERIFY(TestPrefix::read(m_files[1]).contains("\"Locale\"=\"Danish\""));
        QVERIFY(TestPrefix::read(m_files[1]).contains("\"ProfileName\"=\"Wine\""));
        QCOMPARE(TestPrefix::read(m_files[2]), QByteArray("new"));
        QVERIFY(Records().isEmpty());
        QVERIFY(Temporaries().isEmpty());
    }

    // After a reboot the same disk may come back as another device (btrfs numbers its mounts in
    // order, loop devices and USB drives in the order they appear): the save cut off before it
    // is still finished, onto the files it saw.
    void remountedAsAnotherDevice_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("ext4") << "ext4";
        QTest::newRow("btrfs") << "btrfs";
    }
    void remountedAsAnotherDevice() {
        QFETCH(QString, type);
        QV_NEED_TOOL(EnterOwnMountNamespace() && QFileInfo::exists("/dev/loop-control") &&
                         HaveProgram(type == "btrfs" ? "mkfs.btrfs" : "mkfs.ext4"),
                     "root, loop devices and mkfs of both file systems");
        const QString image = m_root.path() + "/disk-" + type, disk = m_dir->path() + "/disk";
        QVERIFY(MakeImage(image, type));
        QVERIFY(MountImage(image, disk));
        // The state folder and the prefix on that disk.
        SetSaveStateFolder(disk + "/state/quelvaris-config");
        m_stateDir = SaveStateFolder();
        m_prefix = disk + "/pfx";
        m_game = m_prefix + "/drive_c/Games/Quelvaris";
        QDir().mkpath(m_game);
        m_files = QStringList{m_game + "/a.ini", m_prefix + "/user.reg", m_game + "/data"};
        for (const QString& f : m_files)
            TestPrefix::write(f, Content(f, "old"));
        interruptedSave(1, false, true);
        QCOMPARE(TestPrefix::read(m_files[2]), QByteArray("old"));
        QCOMPARE(Records().size(), 1);
        const quint64 before = DeviceOf(disk);
        QVERIFY(Unmount(disk));
        // Another loop device and another file system mounted first take the numbers it had.
        const QString other = m_dir->path() + "/other", otherImage = m_root.path() + "/other-" + type;
        QVERIFY(MakeImage(otherImage, "ext4"));
        QVERIFY(MountImage(otherImage, other));
        QVERIFY(MountTmpfs(m_dir->path() + "/tmp", 1 << 20));
        QVERIFY(MountImage(image, disk));
        QVERIFY(DeviceOf(disk) != before);
        const RecoveryReport report = Recover();
        QVERIFY(report.NotApplied.isEmpty() && report.Failed.isEmpty());
        for (const QString& f : m_files)
            QCOMPARE(TestPrefix::read(f), Content(f, f.endsWith(".reg") ? "Danish" : "new"));
        QVERIFY(Records().isEmpty());
        QVERIFY(Temporaries().isEmpty());
        for (const QString& dir : {disk, other, m_dir->path() + "/tmp"})
            QVERIFY(Unmount(dir));
    }

    // The same prefix reached through a FUSE view and through its real path has one lock.
    void lockNameThroughAView() {
        QV_NEED_TOOL(EnterOwnMountNamespace() && HaveProgram("bindfs") && QFileInfo::exists("/dev/fuse"),
                     "root, bindfs and FUSE");
        const QString view = m_dir->path() + "/view";
        QDir().mkpath(view);
        QVERIFY(Run("bindfs", {m_dir->path() + "/pfx", view}));
        QVERIFY(DeviceOf(view) != DeviceOf(m_prefix));
        QCOMPARE(PrefixLockName(view), PrefixLockName(m_prefix));
        QVERIFY(Unmount(view));
    }

    // Records read back as they were written; a record of the version with device numbers
    // (before a reboot could change them) is read without them.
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
        QByteArray older = SaveRecordText(r).replace("save 3", "save 2");
        older.replace(" 1:2:3:4:5 6:7\n", " 2049:2:3:4:5 2049:7\n");
        const auto old = ParseSaveRecord(older);
        QVERIFY(old);
        QCOMPARE(old->Files[0].Replaced->FileSystem, quint64(0)); // the device passed over
        QCOMPARE(old->Files[0].Replaced->Inode, quint64(2));
        QVERIFY(*old->Files[0].Replaced == (FileIdentity{77, 2, 3, 4, 5})); // any file system then
    }
};

QTEST_GUILESS_MAIN(TestSaves)
#include "test_saves.moc"
