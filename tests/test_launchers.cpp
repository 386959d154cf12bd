// Finding the game in the prefixes of the player's launchers, in scratch homes laid out as
// the launchers lay out their files.
#include "app/prefixchoice.h"
#include "demoprefix.h"
#include "hivefixture.h"
#include "launchers/lastchoice.h"
#include "launchers/launchers.h"
#include "launchers/prefixcache.h"
#include "needtool.h"
#include "os/fileidentity.h"
#include "os/filename.h"
#include "pagecache.h"
#include "tools/msgboxseam.h"
#include "ui/folderdialog.h"
#include "ui/prefixdialog.h"
#include "winapi/wineprefix.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps every root the search gets below one temporary folder, so a test neither sees nor touches
// the home of whoever runs it. The home is a subfolder, "home", which leaves room beside it for
// libraries on other disks. Path and Outside turn short names into full paths; the static helpers
// take full paths and write to either side.
class ScratchHome {
public:
    // Only the home itself is created. The config, data and cache folders stay missing until a
    // test writes below them, so a fresh ScratchHome is a player without any launcher, as the
    // first checks of choosing and listPrefixesCommand need.
    ScratchHome() {
        m_roots.Home = m_dir.path() + QStringLiteral("/home");
        m_roots.ConfigHome = m_roots.Home + QStringLiteral("/.config");
        m_roots.DataHome = m_roots.Home + QStringLiteral("/.local/share");
        m_roots.CacheHome = m_roots.Home + QStringLiteral("/.cache");
        QDir().mkpath(m_roots.Home);
    }
    // Qt cannot list a name that is not UTF-8, so QTemporaryDir would leave it behind.
    ~ScratchHome() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_dir.path()}); }
    const SearchRoots& Roots() const { return m_roots; }
    QString Path(const QString& rel) const { return m_roots.Home + u'/' + rel; }
    // A place beside the home, for what launchers keep elsewhere. With an empty name it gives the
    // scratch folder with a slash at its end, which Describe relies on.
    QString Outside(const QString& rel) const { return m_dir.path() + u'/' + rel; }

    // A file that cannot be opened reads as empty, so a caller cannot tell a missing file from an
    // empty one.
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Folders and files by the bytes of their names (names need not be UTF-8).
    static void MakePath(const QString& dir) {
        // A lone surrogate such as U+DCE4 in a name stands for the single byte E4, which is no
        // UTF-8 by itself; a path has to be encoded this way before a system call sees it.
        const QByteArray bytes = EncodeFileName(dir);
        // Starts at 1 to skip the root's slash and makes each parent before its child: "/a/b"
        // gives mkdir of "/a", then of "/a/b". The results are not looked at because most parents
        // exist already; a folder that really could not be made shows up when Write opens a file
        // in it.
        for (qsizetype at = bytes.indexOf('/', 1);; at = bytes.indexOf('/', at + 1)) {
            ::mkdir((at < 0 ? bytes : bytes.left(at)).constData(), 0755);
            if (at < 0) break;
        }
    }
    // Makes the parent folders too. QVERIFY and QCOMPARE leave only this helper when they fail:
    // the test is marked as failed, but its caller runs on.
    static void Write(const QString& path, const QByteArray& bytes) {
        MakePath(path.left(path.lastIndexOf(u'/')));
        // An existing file is emptied and written in place, so it keeps its inode. The "rewritten
        // in place, same size" row of cache depends on that; its "replaced by rename" row is the
        // one that brings a new inode. A link at this path would be followed.
        const int fd = ::open(EncodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    // A prefix folder; with the game, its installation folder is "gameDir" on drive C.
    static void Prefix(const QString& dir, bool withGame,
                       const QByteArray& gameDir = "C:\\\\Games\\\\Quelvaris\\\\") {
        Write(dir + QStringLiteral("/system.reg"),
              withGame ? GameSystemReg(gameDir) : HiveFile(true, "win64", ""));
        // Both game folders exist in each prefix, with or without the game. So a folder of the
        // right name proves nothing, and a test sees from Quelvaris or Quelvaris2 in the result
        // which path the hive gave.
        MakePath(dir + QStringLiteral("/drive_c/Games/Quelvaris"));
        MakePath(dir + QStringLiteral("/drive_c/Games/Quelvaris2"));
        MakePath(dir + QStringLiteral("/dosdevices"));
        ::symlink("../drive_c", EncodeFileName(dir + QStringLiteral("/dosdevices/c:")).constData());
    }
    // Waits until a search that starts now trusts the stamps of every system.reg below the
    // scratch folder: until more than a tick of its file system's clock (two seconds where it
    // keeps whole seconds) has passed since each one's last change (see StampTrusted).
    void SettleHives() const {
        QList<HiveStamp> stamps;
        // Starts at the scratch folder, not at the home, so that the hives in places made with
        // Outside are waited for as well.
        CollectHiveStamps(m_dir.path(), 0, stamps);
        // The stamps are taken once and stay fixed while the clock runs on, so each wait ends. The
        // clock gives milliseconds and the stamps count nanoseconds, hence the factor of a
        // million. A test has to call this after its last change to a hive; a later write makes a
        // new stamp that nobody waited for.
        for (const HiveStamp& stamp : stamps)
            while (!StampTrusted(stamp, QDateTime::currentMSecsSinceEpoch() * 1000000))
                QThread::msleep(5);
    }
    // The target comes first, as with ln -s, and need not exist: tests make dangling links and a
    // link to itself this way. An existing entry at the link's place makes symlink fail, so the
    // caller removes it before.
    static void Link(const QString& target, const QString& link) {
        MakePath(link.left(link.lastIndexOf(u'/')));
        QVERIFY(::symlink(EncodeFileName(target).constData(), EncodeFileName(link).constData()) == 0);
    }

private:
    static void CollectHiveStamps(const QString& dir, int depth, QList<HiveStamp>& stamps) {
        // The scratch folder is depth 0 and folders down to depth 12 are still listed. The pfx
        // folder of the hidden Snap Steam layout lies at exactly 12: home, .snap, data, steam,
        // common, .local, share, Steam, steamapps, compatdata, 7, pfx. A deeper layout would need
        // a higher limit, or its hives would go unnoticed.
        if (depth > 12) return;
        for (const QString& name : FolderEntries(dir)) {
            const QString path = dir + u'/' + name;
            // Passing over links also keeps the walk inside the scratch folder: a z: link in
            // dosdevices leads to the root of the whole machine.
            if (Exists(path) && LinkTarget(path)) continue; // each hive once, at its own place
            if (name == QStringLiteral("system.reg")) {
                if (const auto stamp = IdentityOf(EncodeFileName(path).toStdString())) stamps << *stamp;
            } else if (IsDirectory(path)) {
                CollectHiveStamps(path, depth + 1, stamps);
            }
        }
    }
    // Destroyed after the body of the destructor has run rm, so its own clean-up finds the folder
    // gone already.
    QTemporaryDir m_dir;
    SearchRoots m_roots;
};

// Makes one short line per candidate, launcher first, so that expected lists do not depend on the
// random name of the scratch folder. The home has to be replaced first because it lies inside the
// scratch folder: the other way round, ~/.wine would come out as /x/home/.wine. The prefix is
// copied since replace changes the string it is called on.
QStringList Describe(const ScratchHome& h, const QList<PrefixCandidate>& found) {
    QStringList out;
    for (const PrefixCandidate& c : found)
        out << c.Launcher + u' ' +
                   QString(c.Prefix)
                       .replace(h.Roots().Home, QStringLiteral("~"))
                       .replace(h.Outside(QString()), QStringLiteral("/x/"));
    return out;
}

// Every launcher's layout in one home.
void LayOutEverything(ScratchHome& h) {
    // Steam: native folder, ~/.steam/steam linking to it, a second library in the vdf.
    const QString steam = h.Path(".local/share/Steam");
    // Library 0 is the Steam folder itself and library 1 lies outside the home. Between them stand
    // two traps: an app number with a number as its value, and a commented "path" to /nowhere.
    // Neither may turn into a library.
    ScratchHome::Write(
        steam + "/steamapps/libraryfolders.vdf",
        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.toUtf8() +
            "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n"
            "\t// a comment \"path\" \"/nowhere\"\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
            h.Outside("SteamLibrary").toUtf8() + "\"\n\t}\n}\n");
    ScratchHome::Prefix(steam + "/steamapps/compatdata/111/pfx", false);
    // Only the second library has the game, so the search finds it only if it reads the vdf; the
    // Steam folder alone gives prefix 111, which has none.
    ScratchHome::Prefix(h.Outside("SteamLibrary/steamapps/compatdata/222/pfx"), true);
    // Leads to the same Steam folder by a second way. The expected list names prefix 111 once, so
    // a folder reached twice has to count once.
    ScratchHome::Link(steam, h.Path(".steam/steam"));
    // Lutris: a quoted path, a path with ~, one without prefix, a broken file.
    ScratchHome::Prefix(h.Outside("lutris one"), false);
    ScratchHome::Write(h.Path(".local/share/lutris/games/one-1.yml"),
                       "game:\n  exe: drive_c/x.exe\n  prefix: \"" + h.Outside("lutris one").toUtf8() +
                           "\"\nname: One\n");
    // The game sits in Quelvaris2 here, unlike in the Steam prefix, so the test can tell that each
    // find carries the folder from its own hive.
    ScratchHome::Prefix(h.Path("Games/quelvaris"), true, "C:\\\\Games\\\\Quelvaris2\\\\");
    ScratchHome::Write(h.Path(".config/lutris/games/quelvaris-2.yml"),
                       "game:\n  arch: win64\n  prefix: ~/Games/quelvaris\ngame_slug: quelvaris\n");
    // A game file without a prefix, and next a file that is no valid YAML. Both have to drop out
    // without costing the two good files beside them.
    ScratchHome::Write(h.Path(".config/lutris/games/none-3.yml"), "game:\n  exe: x.exe\n");
    ScratchHome::Write(h.Path(".config/lutris/games/broken-4.yml"), "game: [prefix: {\n  - :\n");
    // Heroic: a Wine prefix natively, a Proton one (Wine prefix below pfx/) in the Flatpak.
    ScratchHome::Prefix(h.Outside("Heroic/Prefixes/default/Spiel"), false);
    // With the type "wine", winePrefix is the prefix itself. For the "proton" entry below, the
    // same field names the parent and the hive lies in its pfx folder, so the type decides where
    // to look.
    ScratchHome::Write(h.Path(".config/heroic/GamesConfig/abc.json"),
                       "{\"abc\": {\"winePrefix\": \"" + h.Outside("Heroic/Prefixes/default/Spiel").toUtf8() +
                           "\", \"wineVersion\": {\"type\": \"wine\"}}}");
    ScratchHome::Prefix(h.Outside("Heroic/Prefixes/default/Proton/pfx"), false);
    ScratchHome::Write(h.Path(".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/def.json"),
                       "{\"def\": {\"winePrefix\": \"" +
                           h.Outside("Heroic/Prefixes/default/Proton").toUtf8() +
                           "\", \"wineVersion\": {\"type\": \"proton\"}}}");
    ScratchHome::Write(h.Path(".config/heroic/GamesConfig/bad.json"), "{not json");
    // Bottles.
    ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/Spiele"), false);
    ScratchHome::Write(h.Path(".local/share/bottles/bottles/Spiele/bottle.yml"), "Name: Spiele\n");
    // Plain Wine, a folder in ~/Games that is no prefix, a link loop.
    ScratchHome::Prefix(h.Path(".wine"), false);
    // An empty folder has no system.reg and so is no candidate. The link after it leads to itself,
    // so opening anything through it fails; the search has to pass over it and still return.
    QDir().mkpath(h.Path("Games/leer"));
    ScratchHome::Link(h.Path("Games/loop"), h.Path("Games/loop"));
}

// The search's log lines about hives, while it lives.
class SearchLog {
public:
    SearchLog() {
        s_lines.clear();
        // The search writes these lines as info messages; the rule switches them on for its
        // category, whatever the default is. The destructor drops the rules again.
        QLoggingCategory::setFilterRules(QStringLiteral("quelvaris.launchers.info=true"));
        // Messages are only collected, not passed on, so nothing else the program logs is printed
        // while a SearchLog lives.
        m_previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // Compares the whole category name, so lines of the program's other categories are
                // not counted. A message without a category has a null pointer here, which
                // QByteArray takes as empty.
                if (QByteArray(context.category) == "quelvaris.launchers") s_lines << text;
            });
    }
    ~SearchLog() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // The prefixes whose hives the search read, and those it took from the cache.
    QStringList Read() const { return Ending(QStringLiteral(" read")); }
    QStringList Unchanged() const { return Ending(QStringLiteral(" unchanged since the last start")); }

private:
    // Cuts the tail and the first word: "Wine /h/.wine read" gives "/h/.wine". Blanks in the path
    // survive, since section takes everything after the first blank. The launcher's name has to be
    // one word, as Steam, Bottles and Wine are in the tests that use this. The order stays that of
    // the search.
    static QStringList Ending(const QString& tail) {
        QStringList out;
        for (const QString& line : s_lines)
            if (line.endsWith(tail)) out << line.chopped(tail.size()).section(u' ', 1);
        return out;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

// Each test builds a home of its own, so none depends on what another left. Slots ending in _data
// fill a table, and the slot of the same name runs once per row. The dialogs are replaced by seams
// that hand out queued answers and record what would have been shown; a few tests start the built
// program as a process instead.
class TestLaunchers : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each row, also after a failed one. A failed check returns from the
    // test at once, so a call at the end of the test itself would be skipped and the recording
    // would leak into the next one.
    void cleanup() { PrefixChooserSeam::StopRecording(); }

    void everyLauncherLayout() {
        ScratchHome h;
        LayOutEverything(h);
        // All eight prefixes are listed, with the game or without, launcher by launcher. The
        // broken and empty files, the folder that is no prefix and the looping link leave no
        // trace.
        QCOMPARE(Describe(h, CandidatePrefixes(h.Roots())),
                 (QStringList{"Steam ~/.local/share/Steam/steamapps/compatdata/111/pfx",
                              "Steam /x/SteamLibrary/steamapps/compatdata/222/pfx", "Lutris /x/lutris one",
                              "Lutris ~/Games/quelvaris", "Heroic /x/Heroic/Prefixes/default/Spiel",
                              "Heroic /x/Heroic/Prefixes/default/Proton/pfx",
                              "Bottles ~/.local/share/bottles/bottles/Spiele", "Wine ~/.wine"}));
        // Now only the prefixes whose hive names the game remain, two of the eight, in the same
        // order. The size is compared first because a failing check leaves the test before an
        // index could run past the end.
        const QList<GamePrefix> game = FindGamePrefixes(h.Roots());
        QCOMPARE(game.size(), 2);
        QCOMPARE(game[0].Launcher, QStringLiteral("Steam"));
        QCOMPARE(game[0].GameWinDir, QStringLiteral("C:\\Games\\Quelvaris\\"));
        QCOMPARE(game[0].GameHostDir, game[0].Prefix + QStringLiteral("/drive_c/Games/Quelvaris"));
        QCOMPARE(game[1].Launcher, QStringLiteral("Lutris"));
        QCOMPARE(game[1].GameWinDir, QStringLiteral("C:\\Games\\Quelvaris2\\"));
    }

    // Each layout alone in a home, laid out as the launcher lays it out: the search finds the
    // game there and nowhere else.
    void eachLayout_data() {
        // Names the launcher file that eachLayout writes. Where that has no branch for the name,
        // as for the empty one, "snap" or "umu", no file is written: the place of the prefix alone
        // has to be enough.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("prefix"); // below the home, or /x/ for outside it
        QTest::newRow("Snap Steam") << "snap"
                                    << "Steam"
                                    << "snap/steam/common/.local/share/Steam/steamapps/compatdata/7/pfx";
        QTest::newRow("Snap Steam, hidden folder")
            << "snap hidden"
            << "Steam"
            << ".snap/data/steam/common/.local/share/Steam/steamapps/compatdata/7/pfx";
        QTest::newRow("older libraryfolders.vdf") << "old vdf"
                                                  << "Steam"
                                                  << "/x/Lib/steamapps/compatdata/7/pfx";
        // The capitalised folder name occurs twice, in the Steam folder that holds the vdf and in
        // the library it names, so both have to be recognised.
        QTest::newRow("SteamApps") << "SteamApps"
                                   << "Steam"
                                   << "/x/Lib/SteamApps/compatdata/7/pfx";
        QTest::newRow("Bottles in a folder of their own") << "bottles custom"
                                                          << "Bottles"
                                                          << "/x/Flaschen/Spiel";
        QTest::newRow("winetricks") << "winetricks"
                                    << "winetricks"
                                    << ".local/share/wineprefixes/quelvaris";
        QTest::newRow("PlayOnLinux") << "playonlinux"
                                     << "PlayOnLinux"
                                     << ".PlayOnLinux/wineprefix/Quelvaris";
        QTest::newRow("CrossOver") << "crossover"
                                   << "CrossOver"
                                   << ".cxoffice/Quelvaris";
        QTest::newRow("umu") << "umu"
                             << "umu"
                             << "Games/umu/umu-quelvaris";
        QTest::newRow("PortProton") << ""
                                    << "PortProton"
                                    << "PortProton/data/prefixes/DEFAULT";
        QTest::newRow("PortProton, older place") << ""
                                                 << "PortProton"
                                                 << ".local/share/PortWINE/PortProton/data/prefixes/DEFAULT";
        QTest::newRow("PortProton, oldest place") << ""
                                                  << "PortProton"
                                                  << "PortWINE/PortProton/data/prefixes/DEFAULT";
        QTest::newRow("PortProton Flatpak") << ""
                                            << "PortProton"
                                            << ".var/app/ru.linux_gaming.PortProton/data/prefixes/DEFAULT";
        QTest::newRow("PortProton in a folder of its own") << "portproton conf"
                                                           << "PortProton"
                                                           << "/x/Spiele/PortProton/data/prefixes/DEFAULT";
        QTest::newRow("Faugus Launcher") << ""
                                         << "Faugus Launcher"
                                         << ".config/faugus-launcher/prefixes/quelvaris";
        QTest::newRow("Minigalaxy") << ""
                                    << "Minigalaxy"
                                    << "GOG Games/Quelvaris/prefix";
        QTest::newRow("Minigalaxy, a folder of its own") << "minigalaxy conf"
                                                         << "Minigalaxy"
                                                         << "/x/GOG/Quelvaris/prefix";
        QTest::newRow("Heroic's built-in default prefix") << "heroic default"
                                                          << "Heroic"
                                                          << "Games/Heroic/Prefixes/default";
        // The pfx at the end comes from the game's file, which says "proton"; the settings name
        // only the folder above it.
        QTest::newRow("Heroic's default prefix from its settings") << "heroic settings"
                                                                   << "Heroic"
                                                                   << "/x/Heroic Standard/pfx";
        QTest::newRow("Wine menu entry, spaces and quotes") << "wine menu"
                                                            << "Wine"
                                                            << "/x/Spiele \"alt\"/quelvaris";
        QTest::newRow("Legendary") << "legendary"
                                   << "Legendary"
                                   << "/x/Epic/Quelvaris";
        QTest::newRow("Lutris, a program and no prefix") << "lutris exe"
                                                         << "Lutris"
                                                         << "/x/Spiele/quelvaris";
        // The program lies in Spiele/Quelvaris/Spiel, so the prefix is found neither above it nor
        // in its folder but one level up, in pfx beside that folder.
        QTest::newRow("Lutris, the prefix beside the program's folder as pfx") << "lutris exe pfx"
                                                                               << "Lutris"
                                                                               << "/x/Spiele/Quelvaris/pfx";
        QTest::newRow("Heroic v1, the game's own prefix below its installation folder")
            << "heroic v1 own"
            << "Heroic"
            << "/x/Heroic Spiele/Prefixes/Quelvaris";
        QTest::newRow("Heroic v1, the default prefix of its newer settings") << "heroic v1 default"
                                                                             << "Heroic"
                                                                             << "/x/Heroic Standard";
        QTest::newRow("Heroic Snap, its built-in default prefix")
            << "heroic snap"
            << "Heroic"
            << "snap/heroic/current/Games/Heroic/Prefixes/default";
        QTest::newRow("Faugus Launcher Flatpak")
            << ""
            << "Faugus Launcher"
            << ".var/app/io.github.Faugus.faugus-launcher/config/faugus-launcher/prefixes/quelvaris";
        QTest::newRow("Minigalaxy Flatpak, a folder of its own") << "minigalaxy flatpak"
                                                                 << "Minigalaxy"
                                                                 << "/x/GOG Flatpak/Quelvaris/prefix";
        QTest::newRow("WineGUI") << ""
                                 << "WineGUI"
                                 << ".winegui/prefixes/Quelvaris";
        QTest::newRow("a folder name that is not UTF-8")
            << ""
            << "Bottles"
            << ".local/share/bottles/bottles/Spiel" + QString(QChar(0xDCE4));
    }
    void eachLayout() {
        QFETCH(QString, layout);
        QFETCH(QString, launcher);
        QFETCH(QString, prefix);
        ScratchHome h;
        // mid(3) drops the "/x/", so "/x/Lib/steamapps" becomes Lib/steamapps beside the home;
        // everything else is taken as below the home.
        const QString full =
            prefix.startsWith(QStringLiteral("/x/")) ? h.Outside(prefix.mid(3)) : h.Path(prefix);
        // The prefix with the game is there in each row; the branches below only add what tells
        // the search about it.
        ScratchHome::Prefix(full, true);
        const QString steam = h.Path(".local/share/Steam");
        // The older format has the library's path directly behind its number, without braces or a
        // "path" key. The two entries before it have numbers as values and must not be taken for
        // libraries.
        if (layout == QStringLiteral("old vdf")) {
            QDir().mkpath(steam + "/steamapps");
            ScratchHome::Write(steam + "/steamapps/libraryfolders.vdf",
                               "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1600000000\"\n"
                               "\t\"ContentStatsID\"\t\t\"-1234567890\"\n\t\"1\"\t\t\"" +
                                   EncodeFileName(h.Outside("Lib")) + "\"\n}\n");
        } else if (layout == QStringLiteral("SteamApps")) {
            QDir().mkpath(steam + "/SteamApps");
            ScratchHome::Write(steam + "/SteamApps/libraryfolders.vdf",
                               "\"libraryfolders\" { \"1\" { \"path\" \"" + EncodeFileName(h.Outside("Lib")) +
                                   "\" } }");
        } else if (layout == QStringLiteral("bottles custom")) {
            // The setting names the folder that holds the bottles, not a bottle: the prefix is
            // Spiel below Flaschen.
            ScratchHome::Write(h.Path(".local/share/bottles/data.yml"),
                               "custom_bottles_path: " + EncodeFileName(h.Outside("Flaschen")) + "\n");
        } else if (layout == QStringLiteral("portproton conf")) {
            ScratchHome::Write(h.Path(".config/PortProton.conf"),
                               EncodeFileName(h.Outside("Spiele/PortProton")) + "\n");
        } else if (layout == QStringLiteral("minigalaxy conf")) {
            ScratchHome::Write(h.Path(".config/minigalaxy/config.json"),
                               "{\"locale\": \"\", \"install_dir\": \"" + EncodeFileName(h.Outside("GOG")) +
                                   "\"}");
        } else if (layout == QStringLiteral("heroic default")) {
            // The game's file gives a type of Wine but no winePrefix, and there is no config.json,
            // so only the built-in default below the home is left.
            ScratchHome::Write(h.Path(".config/heroic/GamesConfig/Qv.json"),
                               "{\"Qv\": {\"wineVersion\": {\"type\": \"wine\"}}}");
        } else if (layout == QStringLiteral("heroic settings")) {
            // The two files are of different versions on purpose: the settings are "v0" and keep
            // the prefix below "defaultSettings", while the game's file is "v1" and keeps its
            // values below "settings". Each has to be read by its own version.
            ScratchHome::Write(h.Path(".config/heroic/config.json"),
                               "{\"defaultSettings\": {\"winePrefix\": \"" +
                                   EncodeFileName(h.Outside("Heroic Standard")) +
                                   "\"}, \"version\": \"v0\"}");
            ScratchHome::Write(
                h.Path(".config/heroic/GamesConfig/Qv_gog.json"),
                "{\"version\": \"v1\", \"settings\": {\"wineVersion\": {\"type\": \"proton\"}}}");
        } else if (layout.startsWith(QStringLiteral("lutris exe"))) {
            ScratchHome::Write(full + "/user.reg", GameUserReg());
            // The yml written below names only this program, so the prefix has to be worked out
            // from its path: in one row the program lies inside the prefix's drive_c, in the other
            // in a folder beside pfx.
            const QString program = layout.endsWith(QStringLiteral("pfx"))
                                        ? h.Outside("Spiele/Quelvaris/Spiel/Quelvaris.exe")
                                        : full + "/drive_c/Games/Quelvaris/Quelvaris.exe";
            ScratchHome::Write(program, "MZ");
            ScratchHome::Write(h.Path(".local/share/lutris/games/quelvaris-1.yml"),
                               "game:\n  exe: " + EncodeFileName(program) +
                                   "\nname: Quelvaris\nrunner: wine\n");
        } else if (layout == QStringLiteral("heroic v1 own")) {
            // No prefix is named at all, only the installation folder. The expected one is
            // "Prefixes" below that folder plus the game's name, which the game's file does not
            // hold either, its own name being a number.
            ScratchHome::Write(h.Path(".config/heroic/config.json"),
                               "{\"version\": \"v1\", \"settings\": {\"defaultInstallPath\": \"" +
                                   EncodeFileName(h.Outside("Heroic Spiele")) + "\"}}");
            ScratchHome::Write(
                h.Path(".config/heroic/GamesConfig/1207658924_gog.json"),
                "{\"version\": \"v1\", \"settings\": {\"wineVersion\": {\"type\": \"wine\"}}}");
        } else if (layout == QStringLiteral("heroic v1 default")) {
            ScratchHome::Write(h.Path(".config/heroic/config.json"),
                               "{\"version\": \"v1\", \"settings\": {\"winePrefix\": \"" +
                                   EncodeFileName(h.Outside("Heroic Standard")) + "\"}}");
            ScratchHome::Write(
                h.Path(".config/heroic/GamesConfig/Qv_legendary.json"),
                "{\"version\": \"v1\", \"settings\": {\"wineVersion\": {\"type\": \"wine\"}}}");
        } else if (layout == QStringLiteral("heroic snap")) {
            // In the Snap the home is snap/heroic/current, so the built-in default
            // Games/Heroic/Prefixes/default counts from there and not from the player's real home.
            ScratchHome::Write(h.Path("snap/heroic/current/.config/heroic/GamesConfig/Qv.json"),
                               "{\"Qv\": {\"wineVersion\": {\"type\": \"wine\"}}}");
        } else if (layout == QStringLiteral("minigalaxy flatpak")) {
            ScratchHome::Write(
                h.Path(".var/app/io.github.sharkwouter.Minigalaxy/config/minigalaxy/config.json"),
                "{\"install_dir\": \"" + EncodeFileName(h.Outside("GOG Flatpak")) + "\"}");
        } else if (layout == QStringLiteral("wine menu")) {
            // The quotes inside the path stand unescaped between the quotes around it, so reading
            // up to the first quote would end at "Spiele ". Each backslash of the Windows path is
            // four in the file and eight in this source.
            ScratchHome::Write(
                h.Path(".local/share/applications/wine/Programs/Trevandolix/Quelvaris.desktop"),
                "[Desktop Entry]\nName=Quelvaris\nExec=env WINEPREFIX=\"" + EncodeFileName(full) +
                    "\" wine C:\\\\\\\\windows\\\\\\\\command\\\\\\\\start.exe /Unix "
                    "/home/x/Quelvaris.lnk\nType=Application\n");
        } else if (layout == QStringLiteral("legendary")) {
            // The prefix stands in the game's own section; the general sections before it have
            // none, so a reader that looks only at the defaults would find nothing.
            ScratchHome::Write(
                h.Path(".config/legendary/config.ini"),
                "[Legendary]\nlog_level = debug\n\n[default]\nwine_executable = wine\n\n[Quelvaris]\n"
                "wine_prefix = " +
                    EncodeFileName(full) + "\n");
        }
        // Exactly one find: a second would mean that the same prefix was reported twice or that
        // some place was wrongly taken for a prefix.
        const QList<GamePrefix> found = FindGamePrefixes(h.Roots());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Launcher, launcher);
        QCOMPARE(found[0].Prefix, full);
    }

    // A Steam game lives in its library's steamapps/common, outside its prefix, whose install
    // script wrote the game's folder as Wine saw it: through Z: (the Flatpak Steam sees its own
    // folder as the home), or through Proton's game drive S:/T:, whose links Proton removes at
    // a start without it. The game's folder is the prefix's own copy, never another one.
    void steamGameOutsideThePrefix_data() {
        QTest::addColumn<QString>("steam");    // the Steam folder below the home
        QTest::addColumn<QString>("gameDir");  // as the hive holds it; ~ for the home as Steam saw it
        QTest::addColumn<QString>("links");    // the drive links beside c: and z:
        QTest::addColumn<bool>("nativeCopy");  // another copy of the game in a native Steam
        // A leading question mark means that no folder is expected and the rest of the text is the
        // reason shown to the player.
        QTest::addColumn<QString>("expected"); // below the home; empty: no folder, with this reason
        const QString native = ".local/share/Steam";
        const QString flatpak = ".var/app/com.valvesoftware.Steam/.local/share/Steam";
        QTest::newRow("native, Z:") << native << "Z:~\\.local\\share\\Steam\\steamapps\\common\\Quelvaris\\"
                                    << "" << false << native + "/steamapps/common/Quelvaris";
        QTest::newRow("game drive S: with its link")
            << native << "S:\\steamapps\\common\\Quelvaris\\"
            << "s t" << false << native + "/steamapps/common/Quelvaris";
        // The link is gone, so the drive letter alone has to lead to the library that holds this
        // prefix. The T: row asks the same of the second letter.
        QTest::newRow("game drive S: without its link")
            << native << "S:\\steamapps\\common\\Quelvaris\\"
            << "" << false << native + "/steamapps/common/Quelvaris";
        QTest::newRow("game drive T: without its link")
            << native << "T:\\steamapps\\common\\Quelvaris\\"
            << "" << false << native + "/steamapps/common/Quelvaris";
        // A link that exists but leads nowhere is not treated like a missing one: the search
        // reports the dead drive rather than take the library, although the game lies there.
        QTest::newRow("game drive S: whose link leads nowhere")
            << native << "S:\\steamapps\\common\\Quelvaris\\"
            << "s nowhere" << false << QString::fromUtf8("?Laufwerk S: führt ins Leere");
        // Falling back to the library is for S: and T: only. Any other letter without a link is
        // reported as missing, even if the same path exists in the library.
        QTest::newRow("drive R: that no one links")
            << native << "R:\\steamapps\\common\\Quelvaris\\"
            << "" << false << QString::fromUtf8("?Laufwerk R: fehlt im Präfix");
        QTest::newRow("Flatpak Steam alone")
            << flatpak << "Z:~\\.local\\share\\Steam\\steamapps\\common\\Quelvaris\\"
            << "" << false << flatpak + "/steamapps/common/Quelvaris";
        // The hardest case for Z: here the path in the hive exists as written, but it is the
        // native Steam's copy. The result has to be the copy in the library of the prefix, so the
        // path must not be taken just because it exists.
        QTest::newRow("Flatpak Steam beside a native copy")
            << flatpak << "Z:~\\.local\\share\\Steam\\steamapps\\common\\Quelvaris\\"
            << "" << true << flatpak + "/steamapps/common/Quelvaris";
        QTest::newRow("Flatpak Steam, its folder named as it is")
            << flatpak
            << "Z:~\\.var\\app\\com.valvesoftware.Steam\\.local\\share\\Steam\\steamapps\\common\\"
               "Quelvaris\\"
            << "" << true << flatpak + "/steamapps/common/Quelvaris";
        // The link leads to .local/share/Steam below the home, which inside the Flatpak is its own
        // Steam folder. Outside there is nothing at that place in this row; in the next row the
        // native copy is there, and following the link would give the wrong game.
        QTest::newRow("Flatpak Steam alone, game drive S: with a link Wine wrote inside")
            << flatpak << "S:\\steamapps\\common\\Quelvaris\\"
            << "s inside" << false << flatpak + "/steamapps/common/Quelvaris";
        QTest::newRow("Flatpak Steam, game drive S: with a link Wine wrote inside")
            << flatpak << "S:\\steamapps\\common\\Quelvaris\\"
            << "s inside" << true << flatpak + "/steamapps/common/Quelvaris";
    }
    void steamGameOutsideThePrefix() {
        QFETCH(QString, steam);
        QFETCH(QString, gameDir);
        QFETCH(QString, links);
        QFETCH(bool, nativeCopy);
        QFETCH(QString, expected);
        ScratchHome h;
        const QString home = h.Roots().Home;
        const QString library = h.Path(steam);
        const QString prefix = library + "/steamapps/compatdata/2290/pfx";
        // Puts the home into the path as Windows writes it: with a home of /tmp/s/home,
        // "Z:~\.local" becomes "Z:\tmp\s\home\.local". The slashes are replaced by hand because
        // toNativeSeparators leaves them as they are on Linux.
        const QString winDir =
            QString(gameDir).replace(u'~', QDir::toNativeSeparators(home).replace(u'/', u'\\'));
        // Doubles the backslashes for the hive's text; winDir keeps single ones for the
        // comparisons below.
        ScratchHome::Prefix(prefix, true, winDir.toUtf8().replace("\\", "\\\\"));
        ScratchHome::Link("/", prefix + "/dosdevices/z:");
        ScratchHome::Write(library + "/steam.sh", "#!/bin/sh\n");
        ScratchHome::Write(library + "/steamapps/common/Quelvaris/Quelvaris.ini", "[Video]\n");
        if (nativeCopy)
            ScratchHome::Write(h.Path(".local/share/Steam/steamapps/common/Quelvaris/Quelvaris.ini"),
                               "[x]\n");
        // The words in "links" pick the target: "inside" the folder as the Flatpak sees it,
        // "nowhere" a folder that does not exist, otherwise the library itself.
        if (links.contains(u's'))
            ScratchHome::Link(links.contains(QStringLiteral("inside"))    ? home + "/.local/share/Steam"
                              : links.contains(QStringLiteral("nowhere")) ? h.Outside("unplugged card")
                                                                          : library,
                              prefix + "/dosdevices/s:");
        // Looks for the letter t anywhere in the text, so a new word for the S: link must not
        // contain one, or it would make a T: link as well. "inside" and "nowhere" do not.
        if (links.contains(u't')) ScratchHome::Link(library, prefix + "/dosdevices/t:");

        const QList<GamePrefix> found = FindGamePrefixes(h.Roots());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].GameWinDir, winDir);
        QString why;
        // Asks the translation directly, besides the search, so that both have to agree on the
        // folder and, when there is none, on the reason.
        const auto host = WinToHostPathIn(prefix, winDir, &why);
        if (expected.startsWith(u'?')) {
            QVERIFY(!host);
            QCOMPARE(why, expected.mid(1));
            // A prefix whose game folder cannot be reached is still a find; it has an empty folder
            // and carries the reason for the player.
            QCOMPARE(found[0].GameHostDir, QString());
            QCOMPARE(found[0].Why, why);
            return;
        }
        QVERIFY(host);
        // The direct translation may go through the links in dosdevices, so it is compared with
        // links resolved. The search's own result is compared as text in the next check, since the
        // player sees it.
        QCOMPARE(CanonicalPath(*host), CanonicalPath(h.Path(expected)));
        QCOMPARE(found[0].GameHostDir, h.Path(expected));
        // The current prefix is a setting of the whole program. It is put back before the checks,
        // so that a failing one cannot leave it set for later tests.
        SetWinePrefix(prefix);
        // The file is called Quelvaris.ini on disk. Windows paths ignore case, so the capital
        // letters have to find it too.
        const auto ini = WinToHostPath(winDir + "QUELVARIS.INI");
        SetWinePrefix(QString());
        QVERIFY(ini);
        QCOMPARE(CanonicalPath(*ini), CanonicalPath(h.Path(expected + "/Quelvaris.ini")));
    }

    // A prefix reached through a link: its game folder is shown below it as the launcher names
    // it, not resolved, like the prefix itself.
    void pathsAsNamed() {
        ScratchHome h;
        ScratchHome::Prefix(h.Outside("real/bottles/A"), true);
        // The link stands for the whole bottles folder, two levels above the prefix, so resolving
        // any part of the path would show "real" instead of the name the player knows.
        ScratchHome::Link(h.Outside("real"), h.Path(".local/share/bottles"));
        const QList<GamePrefix> found = FindGamePrefixes(h.Roots());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Prefix, h.Path(".local/share/bottles/bottles/A"));
        QCOMPARE(found[0].GameHostDir, found[0].Prefix + QStringLiteral("/drive_c/Games/Quelvaris"));
    }

    // Odd launcher files end the search with what it found elsewhere.
    void oddLauncherFiles() {
        ScratchHome h;
        ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/A"), true);
        const QString steam = h.Path(".local/share/Steam/steamapps");
        QDir().mkpath(steam);
        // Opening a FIFO for reading blocks until someone writes to it, and nobody does here. The
        // search has to see that it is no regular file before it reads, or this test would hang.
        QVERIFY(::mkfifo(EncodeFileName(steam + "/libraryfolders.vdf").constData(), 0644) == 0);
        // Half a million open brackets nest as deep, which could exhaust the stack of a parser
        // that recurses. The second file, two MiB of blanks, is harmless in content but far larger
        // than any file a launcher writes for one game.
        ScratchHome::Write(h.Path(".local/share/lutris/games/deep.yml"), QByteArray(500000, '['));
        ScratchHome::Write(h.Path(".local/share/lutris/games/big.yml"), QByteArray(2 * 1024 * 1024, ' '));
        const QList<GamePrefix> found = FindGamePrefixes(h.Roots());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Launcher, QStringLiteral("Bottles"));
    }

    // A hive with a line of a gigabyte (sparse) after the game's key: each probe of the key
    // search reads a bounded window, not the rest of the file.
    void hiveWithAHugeLine() {
        ScratchHome h;
        ScratchHome::Prefix(h.Path(".wine"), true);
        const QString hive = h.Path(".wine/system.reg");
        QFile f(hive);
        QVERIFY(f.open(QIODevice::Append));
        // The string is never closed and the file is then stretched to 1 GiB. The added part reads
        // as zero bytes, so no line break follows and the last line runs to the end, while the
        // disk holds next to nothing.
        f.write("\n[Zzz] 1797385621\n\"x\"=\"");
        QVERIFY(f.resize(qint64(1) << 30));
        f.close();
        const QList<GamePrefix> found = FindGamePrefixes(h.Roots());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].GameWinDir, QStringLiteral("C:\\Games\\Quelvaris\\"));
    }

    // Large hives of unlike layouts in one search (the key far from where the first hive read
    // has it, another arch, the key added at the end, hives without it): each is found or
    // passed over as on its own, in whichever order the launcher lists them, in memory or
    // dropped from the page cache (then their pages are asked for beforehand).
    void searchAcrossUnlikeHives() {
        const QList<std::pair<QByteArray, bool>> layouts = UnlikeSystemRegs();
        // Turns the list by one place per round, so each layout is read first once. With three
        // layouts the second round would take 1, 2, 0. What the search learns from one hive must
        // not spoil the next, and this shows it for each start.
        for (qsizetype first = 0; first < layouts.size(); ++first) {
            ScratchHome h;
            QStringList expected;
            for (qsizetype k = 0; k < layouts.size(); ++k) {
                const auto& [hive, withGame] = layouts[(first + k) % layouts.size()];
                // Numbers from 100 on have the same number of digits, so sorted by name they come
                // in the order they were written, and "expected" can be filled in the same loop.
                const QString prefix = h.Path(".local/share/Steam/steamapps/compatdata/%1/pfx").arg(100 + k);
                ScratchHome::Write(prefix + QStringLiteral("/system.reg"), hive);
                // Each second round reads from disk instead of from memory, so both ways of
                // reading are run.
                if (first % 2) DropFromPageCache(prefix + QStringLiteral("/system.reg"));
                if (withGame) expected << prefix;
            }
            QStringList found;
            for (const GamePrefix& p : FindGamePrefixes(h.Roots())) {
                QCOMPARE(p.GameWinDir, QStringLiteral("C:\\Games\\Quelvaris\\"));
                found << p.Prefix;
            }
            QCOMPARE(found, expected);
        }
    }

    // A hive unchanged since the last search is not read again; any change to it, or a
    // cache file that cannot be trusted, and it is.
    void cache_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reread");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("rewritten, another size") << "size" << true;
        QTest::newRow("rewritten in place, same size") << "same size" << true;
        QTest::newRow("replaced by rename") << "rename" << true;
        QTest::newRow("damaged cache file") << "damaged" << true;
        QTest::newRow("cache file of another program") << "foreign text" << true;
        QTest::newRow("a FIFO as cache file") << "fifo" << true;
        QTest::newRow("a cache of other rules") << "other rules" << true;
        QTest::newRow("a link to a file of the player as cache file") << "link" << true;
        // Only root can give a file to another user, so the row exists only then.
        if (::geteuid() == 0) QTest::newRow("another user's cache file") << "foreign owner" << true;
    }
    void cache() {
        QFETCH(QString, change);
        QFETCH(bool, reread);
        ScratchHome h;
        // One prefix has the game and the other does not. Both hives have to be remembered, also
        // the one in which nothing was found, or a later search would read it again.
        const QString wine = h.Path(".wine"), bottle = h.Path(".local/share/bottles/bottles/A");
        ScratchHome::Prefix(wine, true);
        ScratchHome::Prefix(bottle, false);
        const QString cacheFile = h.Roots().CacheHome + QStringLiteral("/quelvaris-config/prefixes");
        h.SettleHives(); // hives changed just now are not remembered
        {
            // The braces end this log before the files are changed, so that the next one starts
            // with an empty list and the usual handler.
            SearchLog log;
            QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
            QCOMPARE(log.Read(), (QStringList{bottle, wine}));
        }
        QVERIFY(QFileInfo(cacheFile).isFile());
        const QByteArray other = GameSystemReg("C:\\\\Games\\\\Quelvaris2\\\\");
        // Quelvarix has as many letters as Quelvaris, so the hive keeps its size and only its
        // stamp can tell that it changed. Quelvaris2 above is one letter longer.
        const QByteArray same = GameSystemReg("C:\\\\Games\\\\Quelvarix\\\\"); // the same size
        if (change == "size") ScratchHome::Write(wine + "/system.reg", other);
        if (change == "same size") ScratchHome::Write(wine + "/system.reg", same);
        if (change == "rename") {
            ScratchHome::Write(wine + "/new.reg", same);
            QVERIFY(::rename(EncodeFileName(wine + "/new.reg").constData(),
                             EncodeFileName(wine + "/system.reg").constData()) == 0);
        }
        // Cuts off the last five bytes: the file begins properly and only its end is missing. It
        // has to be refused as a whole, since both hives are expected to be read.
        if (change == "damaged") {
            QByteArray text = ScratchHome::Read(cacheFile);
            text.truncate(text.size() - 5);
            ScratchHome::Write(cacheFile, text);
        }
        if (change == "foreign text") ScratchHome::Write(cacheFile, "[Cache]\nx=1\n");
        if (change == "fifo") {
            QFile::remove(cacheFile);
            QVERIFY(::mkfifo(EncodeFileName(cacheFile).constData(), 0600) == 0);
        }
        if (change == "other rules") {
            QByteArray text = ScratchHome::Read(cacheFile);
            // The rest of the file stays valid, so only the number of the rules can make the
            // search refuse it. The row tests this as long as kPrefixCacheRules is not 1 itself.
            text.replace(" rules " + QByteArray::number(kPrefixCacheRules) + " ", " rules 1 ");
            ScratchHome::Write(cacheFile, text);
        }
        // The player's own file, as a link would make the program read and replace it.
        const QString notes = h.Path("notes.txt");
        // The linked file holds a valid cache. A search that followed the link would find both
        // hives unchanged and read nothing, so the expected reads prove that it did not follow.
        const QByteArray notesText = change == "link" ? ScratchHome::Read(cacheFile) : QByteArray();
        if (change == "link") {
            ScratchHome::Write(notes, notesText);
            QFile::remove(cacheFile);
            ScratchHome::Link(notes, cacheFile);
        }
        // The contents stay valid here too; the owner alone has to be reason enough to read
        // everything again.
        if (change == "foreign owner")
            QVERIFY(::chown(EncodeFileName(cacheFile).constData(), 4242, 4242) == 0);
        // The hives that were rewritten just now need this as well, or the third search at the end
        // could not take them from the cache.
        h.SettleHives();
        SearchLog log;
        const QList<GamePrefix> found = FindGamePrefixes(h.Roots());
        QCOMPARE(found.size(), 1);
        // If a hive changed, the cache itself is still good and spares the other prefix. If the
        // cache file is at fault, nothing in it counts and both hives are read.
        const bool hiveChanged = change == "size" || change == "same size" || change == "rename";
        const QStringList unchanged = !reread       ? QStringList{bottle, wine}
                                      : hiveChanged ? QStringList{bottle}
                                                    : QStringList();
        QCOMPARE(log.Read(),
                 reread ? (hiveChanged ? QStringList{wine} : QStringList{bottle, wine}) : QStringList());
        QCOMPARE(log.Unchanged(), unchanged);
        QCOMPARE(found[0].GameWinDir, change == "size" ? QStringLiteral("C:\\Games\\Quelvaris2\\")
                                      : change == "same size" || change == "rename"
                                          ? QStringLiteral("C:\\Games\\Quelvarix\\")
                                          : QStringLiteral("C:\\Games\\Quelvaris\\"));
        // The cache is whole again, a file of its own: a third search reads nothing.
        QVERIFY(QFileInfo(cacheFile).isFile() && !QFileInfo(cacheFile).isSymLink());
        // A file of another user has been replaced by one of this user, not written into.
        QCOMPARE(QFileInfo(cacheFile).ownerId(), ::getuid());
        if (change == "link") QCOMPARE(ScratchHome::Read(notes), notesText);
        // Takes over the shared list from "log", which must not be asked any more from here on.
        SearchLog third;
        QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
        QCOMPARE(third.Read(), QStringList());
    }

    // Folder names with any character (bytes that are no UTF-8 too) come back from the cache
    // file as they went in; a cache of other rules is read as empty.
    void cacheText() {
        PrefixCache cache;
        cache.StampedNs = 1700000000123456789;
        // Tab, line break and percent sign could each break a text format with lines and fields,
        // and the last character stands for a byte that is no UTF-8. The path has them in its
        // name, and the game's folder has a tab.
        cache.Hives.insert(QString::fromUtf8("/home/ä/a\tb\nc%d") + QChar(0xDCE4),
                           {{1, 2, 3, 4, 5}, QStringLiteral("C:\\Spiele\\\tQ")});
        // No folder means that the hive was read and holds no game. That has to survive as an
        // answer of its own, since a missing entry would have the hive read again.
        cache.Hives.insert(QStringLiteral("/home/x"), {{6, 7, 8, 9, 10}, std::nullopt});
        const auto back = ParsePrefixCache(PrefixCacheText(cache));
        QVERIFY(back);
        QVERIFY(*back == cache);
        // Writing the cache read back gives the same bytes.
        QCOMPARE(PrefixCacheText(*back), PrefixCacheText(cache));
        // No prefix at all, and a blank line where one belongs.
        const auto none = ParsePrefixCache(PrefixCacheText(PrefixCache()));
        QVERIFY(none && none->Hives.isEmpty());
        QVERIFY(!ParsePrefixCache(PrefixCacheText(PrefixCache()) + "\n"));
        QByteArray other = PrefixCacheText(cache);
        // Other rules are no damage: parsing succeeds but gives no hives. Damaged text, as with
        // the blank line above and the spoiled number below, gives no cache at all.
        other.replace(" rules " + QByteArray::number(kPrefixCacheRules) + " ", " rules 99 ");
        const auto otherRules = ParsePrefixCache(other);
        QVERIFY(otherRules && otherRules->Hives.isEmpty());
        QVERIFY(!ParsePrefixCache(QByteArray(PrefixCacheText(cache)).replace(" stamped ", " stamped x")));
    }

    // A stamp is trusted only when the hive's last change lay more than one tick of its file
    // system's clock before the search that took it began.
    void stampTrusted_data() {
        QTest::addColumn<qint64>("modified");
        QTest::addColumn<qint64>("changed");
        QTest::addColumn<bool>("trusted");
        // The search begins on a whole second, so a stamp that lies whole seconds before it looks
        // like one from a file system that keeps only seconds.
        const qint64 ms = 1000000, search = qint64(1700000010) * 1000000000;
        // The 123 ns show a clock finer than milliseconds. Five milliseconds are still too near to
        // the search to be trusted; the 100 ms of the next row are enough.
        QTest::newRow("fine clock, 5 ms before") << search - 5 * ms + 123 << search - 5 * ms + 123 << false;
        QTest::newRow("fine clock, 100 ms before") << search - 100 * ms + 7 << search - 100 * ms + 7 << true;
        // A change 1.5 s before the search is stored as the full second before it, 2 s back, which
        // is what both numbers come to. The stored 2 s are not more than the two seconds such a
        // clock needs, so the stamp is not trusted; 3 s in the next row are.
        QTest::newRow("whole seconds, 1.5 s before")
            << search - 1500 * ms - 500 * ms << search - 2000 * ms << false;
        QTest::newRow("whole seconds, 3 s before") << search - 3000 * ms << search - 3000 * ms << true;
        // The modification time has odd nanoseconds but the change time is a whole second. The
        // coarser of the two decides: one second would do for a fine clock and is too little for
        // one that keeps seconds.
        QTest::newRow("coarse change time beside a fine one")
            << search - 1000 * ms + 4567 << search - 1000 * ms << false;
        // The sums come to 15 ms before the search for the modification and 30 ms for the change,
        // both on a clock in steps of milliseconds, and the row expects no trust.
        QTest::newRow("10 ms clock, 15 ms before")
            << search - 20 * ms + 10 * ms - 5 * ms << search - 30 * ms << false;
        // A hive changed after the search began may have been read before or after that change, so
        // its stamp cannot vouch for what was read.
        QTest::newRow("after the search began") << search + 10 * ms + 1 << search + 10 * ms + 1 << false;
    }
    void stampTrusted() {
        QFETCH(qint64, modified);
        QFETCH(qint64, changed);
        QFETCH(bool, trusted);
        HiveStamp stamp;
        stamp.ModifiedNs = modified;
        stamp.ChangedNs = changed;
        // Has to be the same moment as "search" in the table, since each row is reckoned from it.
        QCOMPARE(StampTrusted(stamp, qint64(1700000010) * 1000000000), trusted);
    }

    // A root start with a player's home (sudo without -H) writes no cache where a link that the
    // player put in the cache folder's place leads, nor anywhere in the player's folders.
    void cacheFolderOfAnotherUser() {
        // Giving files to another user needs root, and the case itself is about a program that
        // runs as root.
        QV_NEED_TOOL(::geteuid() == 0, "root");
        ScratchHome h;
        ScratchHome::Prefix(h.Path(".wine"), true);
        const QString rootOnly = h.Outside("root-only");
        ScratchHome::MakePath(rootOnly);
        ScratchHome::MakePath(h.Roots().CacheHome);
        ScratchHome::Link(rootOnly, h.Roots().CacheHome + "/quelvaris-config");
        // The home and the cache folder now belong to user 1000, while the folder behind the link
        // stays root's.
        for (const QString& own : {h.Roots().Home, h.Roots().CacheHome})
            QVERIFY(::chown(EncodeFileName(own).constData(), 1000, 1000) == 0);
        // lchown changes the link itself. A plain chown would follow it and give the root-only
        // folder to the player, and the case would be gone.
        QVERIFY(::lchown(EncodeFileName(h.Roots().CacheHome + "/quelvaris-config").constData(), 1000, 1000) ==
                0);
        QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
        // Lists hidden names too, so that a temporary file left behind would also be noticed.
        QCOMPARE(QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A hive whose last change lay within a tick of a search's start is read again at the next
    // search, however its stamp looks; from then on the cache trusts it.
    void racyStamp() {
        ScratchHome h;
        ScratchHome::Prefix(h.Path(".wine"), true);
        // Without the wait, the first search would not remember the hive, and there would be no
        // entry for the test to alter.
        h.SettleHives();
        {
            SearchLog log;
            QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
            QCOMPARE(log.Read(), QStringList{h.Path(".wine")});
        }
        // The cache as a search that began 5 ms after the hive's last change leaves it.
        const QString cacheFile = PrefixCacheFile(h.Roots().CacheHome);
        auto cache = ParsePrefixCache(ScratchHome::Read(cacheFile));
        QVERIFY(cache && cache->Hives.size() == 1);
        const HiveStamp stamp = cache->Hives.begin()->Stamp;
        // Moves only the time at which the search began; the hive and its stamp stay as they are.
        // Taking the later of the two times is needed because either one can be the last change.
        // It makes the close call certain without racing the real clock.
        cache->StampedNs = std::max(stamp.ModifiedNs, stamp.ChangedNs) + 5000000;
        ScratchHome::Write(cacheFile, PrefixCacheText(*cache));
        {
            SearchLog log;
            QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
            // The stamp in the cache still equals that of the hive, yet it is read: a change
            // within the same tick would have left the same stamp. This search began long enough
            // after the change, so the next one may trust what it stores.
            QCOMPARE(log.Read(), QStringList{h.Path(".wine")});
        }
        SearchLog log;
        QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
        QCOMPARE(log.Read(), QStringList());
    }

    // Ten thousand Steam prefixes (their hives hard links to one): the cache holds them all and
    // the second search reads no hive.
    void cacheOfTenThousand() {
        ScratchHome h;
        const QString compat = h.Path(".local/share/Steam/steamapps/compatdata/");
        // One prefix made in full, the only one with the game; the loop adds 9999 without it,
        // which makes 10000.
        ScratchHome::Prefix(compat + "1/pfx", true);
        ScratchHome::Write(h.Outside("empty.reg"), HiveFile(true, "win64", ""));
        for (int i = 2; i <= 10000; ++i) {
            const QByteArray dir = EncodeFileName(compat + QString::number(1000000 + i));
            QVERIFY(::mkdir(dir.constData(), 0755) == 0 && ::mkdir(dir + "/pfx", 0755) == 0);
            // A hard link costs no second file, and all these prefixes share one stamp, so the
            // cache has to tell them apart by path. Each new link also changes the hive's change
            // time, which is why the wait comes after the loop.
            QVERIFY(::link(EncodeFileName(h.Outside("empty.reg")).constData(), dir + "/pfx/system.reg") == 0);
        }
        h.SettleHives(); // hives changed just before a search are read again at the next
        {
            SearchLog log;
            QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
            QCOMPARE(log.Read().size(), 10000);
        }
        // Makes sure that the cache has really grown past 1 MiB, so that a size limit meant for
        // small files would show in the second search.
        QVERIFY(QFileInfo(PrefixCacheFile(h.Roots().CacheHome)).size() > 1024 * 1024);
        SearchLog log;
        QCOMPARE(FindGamePrefixes(h.Roots()).size(), 1);
        QCOMPARE(log.Read(), QStringList());
        QCOMPARE(log.Unchanged().size(), 10000);
    }

    void lutrisFiles_data() {
        // An empty prefix means that the file names none. "/h" stands for the home in all rows, so
        // "~/G" becomes "/h/G".
        QTest::addColumn<QByteArray>("yaml");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("block") << QByteArray("game:\n  exe: x.exe\n  prefix: /p\nname: X\n") << "/p";
        QTest::newRow("home") << QByteArray("game:\n  prefix: ~/G\n") << "/h/G";
        QTest::newRow("flow, quoted") << QByteArray("game: {exe: x, prefix: '/p q'}") << "/p q";
        QTest::newRow("alias") << QByteArray("base: &b /p\ngame:\n  prefix: *b\n") << "/p";
        // The key counts only as "prefix" directly below a "game" at the top. Here one stands at
        // the top itself and one below system and game.
        QTest::newRow("not below game")
            << QByteArray("prefix: /no\nsystem:\n  game:\n    prefix: /no\n") << "";
        QTest::newRow("empty") << QByteArray("game:\n  prefix:\n") << "";
        QTest::newRow("a mapping") << QByteArray("game:\n  prefix: {a: /no}\n") << "";
        QTest::newRow("in a list") << QByteArray("game:\n  - prefix: /no\n") << "";
        QTest::newRow("complex key") << QByteArray("? [game]\n: {prefix: /no}\n") << "";
        // The prefix is read before the error comes, but a file that does not parse to its end
        // gives nothing at all.
        QTest::newRow("broken after it") << QByteArray("game:\n  prefix: /p\nx: [\n") << "";
        // Each pair of ones becomes "1,", so the 120000 digits make a list of 60000 entries. The
        // YAML is valid and names a prefix; it is refused for its size alone.
        QTest::newRow("more nodes than a launcher writes")
            << "game:\n  prefix: /p\nlist: [" + QByteArray(120000, '1').replace("11", "1,") + "]\n"
            << "";
    }
    void lutrisFiles() {
        QFETCH(QByteArray, yaml);
        QFETCH(QString, prefix);
        QCOMPARE(LutrisPrefix(yaml, QStringLiteral("/h")), prefix);
    }

    void launcherFiles_data() {
        QTest::addColumn<QByteArray>("vdf");
        QTest::addColumn<QStringList>("paths");
        // The second key is in capitals: keys are compared without regard to case, while the
        // values keep theirs.
        QTest::newRow("two libraries")
            << QByteArray("\"libraryfolders\" { \"0\" { \"path\" \"/a\" } \"1\" { \"PATH\" \"/b c\" } }")
            << QStringList{"/a", "/b c"};
        // In the file the value is /x\\\"y; read with its escapes it is /x\"y, a backslash and
        // then a quote that does not end the string.
        QTest::newRow("escaped") << QByteArray("\"1\" { \"path\" \"/x\\\\\\\"y\" }")
                                 << QStringList{"/x\\\"y"};
        QTest::newRow("comment") << QByteArray("// \"path\" \"/no\"\n\"path\" \"/yes\"")
                                 << QStringList{"/yes"};
        // A brace follows the first "path" and nothing follows the second, so neither has a value.
        // Text that breaks off has to end the reading quietly.
        QTest::newRow("garbage") << QByteArray("\"path\" { \"path\"") << QStringList{};
        QTest::newRow("older format")
            << QByteArray("\"LibraryFolders\" { \"TimeNextStatsReport\" \"1600000000\" "
                          "\"1\" \"/mnt/games\" \"2\" \"/b\" }")
            << QStringList{"/mnt/games", "/b"};
        // An app number is a number as key too, just like a library of the older format; what
        // keeps it out is that its value is no path.
        QTest::newRow("app sizes are no paths")
            << QByteArray("\"0\" { \"path\" \"/a\" \"apps\" { \"228980\" \"1234567\" } }")
            << QStringList{"/a"};
        // A hundred thousand open braces must not use up the stack.
        QTest::newRow("only braces") << QByteArray(100000, '{') << QStringList{};
    }
    void launcherFiles() {
        QFETCH(QByteArray, vdf);
        QFETCH(QStringList, paths);
        QCOMPARE(SteamLibraryPaths(vdf), paths);
    }

    void xdgFoldersHonoured() {
        ScratchHome h;
        // A copy whose data and config folders lie outside the home, as XDG variables can place
        // them. The home itself stays empty, so a search that built its paths from the home would
        // find nothing.
        SearchRoots roots = h.Roots();
        roots.DataHome = h.Outside("data");
        roots.ConfigHome = h.Outside("config");
        ScratchHome::Prefix(h.Outside("data/bottles/bottles/B"), true);
        ScratchHome::Prefix(h.Outside("lp"), true);
        ScratchHome::Write(h.Outside("config/lutris/games/x.yml"),
                           "game:\n  prefix: '" + h.Outside("lp").toUtf8() + "'\n");
        QCOMPARE(Describe(h, CandidatePrefixes(roots)),
                 (QStringList{"Lutris /x/lp", "Bottles /x/data/bottles/bottles/B"}));
    }

    void choosing() {
        ScratchHome h;
        // None: the chooser says so, and opens ~/.wine as asked.
        PrefixChooserSeam::StartRecording();
        // Answers are handed out in the order they were queued, one per chooser, so each has to be
        // queued before the call that shows it.
        PrefixChooserSeam::QueueAnswer(kOpenDefaultPrefix);
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional(h.Roots().Home + QStringLiteral("/.wine")));
        // Each record holds the rows and the number of the preselected one. TakeShown also empties
        // the record, so each check sees only what came since the last one.
        QCOMPARE(PrefixChooserSeam::TakeShown(), (QList<std::pair<QStringList, int>>{{QStringList(), 0}}));
        // One: it is used without asking.
        ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/A"), true);
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional(h.Path(".local/share/bottles/bottles/A")));
        QVERIFY(PrefixChooserSeam::TakeShown().isEmpty());
        // Two: the user is asked; cancelling writes nothing and ends the program.
        ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/B"), true);
        PrefixChooserSeam::QueueAnswer(std::nullopt);
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional<QString>());
        // The cancelled choice must not even leave the program's config folder behind.
        QVERIFY(!QFileInfo::exists(h.Path(".config/quelvaris-config")));
        auto shown = PrefixChooserSeam::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].first.size(), 2);
        // The fields of a row are split by tabs: launcher, the game's Windows folder, prefix. Only
        // the start is compared, so more may follow.
        QVERIFY(shown[0].first[1].startsWith(QStringLiteral("Bottles\tC:\\Games\\Quelvaris\\\t") +
                                             h.Path(".local/share/bottles/bottles/B")));
        QCOMPARE(shown[0].second, 0);
        // The pick is used and offered first next time.
        PrefixChooserSeam::QueueAnswer(1);
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional(h.Path(".local/share/bottles/bottles/B")));
        PrefixChooserSeam::QueueAnswer(0);
        QVERIFY(ChooseGamePrefix(h.Roots()));
        // Two choosers were shown since the last look. The last has B, row 1, preselected,
        // although the answer given to it is row 0.
        QCOMPARE(PrefixChooserSeam::TakeShown().last().second, 1);
    }

    // Nothing found: the player picks a folder by hand. One that is no prefix, and a prefix
    // without the game, get a box naming them and the chooser comes back; a prefix with the game
    // opens, is remembered, opens at once next time and is offered first beside a find. A
    // prefix the editor cannot save into is marked in the chooser and in --list-prefixes.
    void pickingAFolder() {
        ScratchHome h;
        const QString noPrefix = h.Outside("Leer"), noGame = h.Outside("Ohne Spiel"),
                      game = h.Outside("Mein Spiel");
        QDir().mkpath(noPrefix);
        ScratchHome::Prefix(noGame, false);
        ScratchHome::Prefix(game, true);
        PrefixChooserSeam::StartRecording();
        FolderDialogSeam::StartRecording();
        MsgBoxSeam::StartRecording();
        // cleanup stops only the chooser's recording. The guard stops the other two, also when a
        // check fails and leaves the test early.
        const auto stop = qScopeGuard([] {
            FolderDialogSeam::StopRecording();
            MsgBoxSeam::StopRecording();
        });
        // One answer for each of the four folders queued below: three of them lead back to the
        // chooser and the fourth ends it. With fewer, the loop would run out of answers.
        for (int i = 0; i < 4; ++i)
            PrefixChooserSeam::QueueAnswer(kPickOtherFolder);
        FolderDialogSeam::QueueAnswer(noPrefix);
        FolderDialogSeam::QueueAnswer(noGame);
        FolderDialogSeam::QueueAnswer(std::nullopt); // cancelled: back to the chooser
        FolderDialogSeam::QueueAnswer(game);
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional(game));
        QCOMPARE(PrefixChooserSeam::TakeShown().size(), 4);
        QCOMPARE(FolderDialogSeam::TakeShown().size(), 4);
        // Four folder dialogs but two boxes: the cancelled dialog returns without a word, and the
        // good folder needs none.
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].Text,
                 QString::fromUtf8("Der Ordner %1 ist kein Wine-Präfix: er enthält keine Datei system.reg.")
                     .arg(noPrefix));
        QCOMPARE(boxes[1].Text,
                 QString::fromUtf8("Im Wine-Präfix %1 ist Quelvaris nicht installiert.").arg(noGame));
        // Remembered: the only candidate, opened without asking.
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional(game));
        QVERIFY(PrefixChooserSeam::TakeShown().isEmpty());
        // Beside a find it comes first, preselected; a write-protected prefix is marked.
        const QString bottle = h.Path(".local/share/bottles/bottles/A");
        ScratchHome::Prefix(bottle, true);
        QVERIFY(::chmod(EncodeFileName(bottle + "/system.reg").constData(), 0444) == 0);
        PrefixChooserSeam::QueueAnswer(std::nullopt);
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional<QString>());
        const auto shown = PrefixChooserSeam::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].first.size(), 2);
        // The remembered folder has a launcher name of its own, "Eigene Wahl", and stands before
        // the bottle.
        QVERIFY2(shown[0].first[0].startsWith(QString::fromUtf8("Eigene Wahl\tC:\\Games\\Quelvaris\\\t")),
                 qPrintable(shown[0].first[0]));
        QCOMPARE(shown[0].second, 0);
        QTreeWidget list;
        // FindGamePrefixes gives only what the launchers know, so the bottle is the first row
        // here; the remembered folder is added by the choice, not by the search.
        FillPrefixList(list, FindGamePrefixes(h.Roots()));
        QCOMPARE(list.topLevelItem(0)->text(0), QString::fromUtf8("Bottles (schreibgeschützt)"));
        // --list-prefixes says so in a fourth field.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), h.Roots().Home);
        QProcess list2;
        list2.setProcessEnvironment(env);
        list2.start(QStringLiteral(QV_EDITOR), {"--list-prefixes"});
        QVERIFY(list2.waitForFinished(30000));
        QCOMPARE(QString::fromLocal8Bit(list2.readAllStandardOutput()),
                 "Bottles\t" + bottle + u'\t' + bottle + "/drive_c/Games/Quelvaris\twrite-protected\n");
    }

    // A settings file that is no small regular file of this user is passed over (nothing
    // preselected, no hang) and replaced by the next pick; a link in its place is replaced,
    // never followed.
    void unusableSettingsFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("2 GB, sparse") << "sparse";
        QTest::newRow("a link to a file of the player") << "link";
        if (::geteuid() == 0) QTest::newRow("another user's file") << "foreign owner";
    }
    void unusableSettingsFile() {
        QFETCH(QString, kind);
        ScratchHome h;
        ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/A"), true);
        ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/B"), true);
        const QString file = h.Path(".config/quelvaris-config/quelvaris-config.conf");
        QDir().mkpath(QFileInfo(file).path());
        const QString notes = h.Path("notes.txt");
        // Names B as the last pick in the proper format. If the program read it through the link,
        // or from another user's file, B would be preselected; the check for row 0 below would
        // then fail.
        const QByteArray notesText =
            "[General]\nlastPrefix=" + EncodeFileName(h.Path(".local/share/bottles/bottles/B")) + "\n";
        if (kind == QStringLiteral("fifo")) {
            QVERIFY(::mkfifo(EncodeFileName(file).constData(), 0644) == 0);
        } else if (kind == QStringLiteral("link")) {
            ScratchHome::Write(notes, notesText);
            ScratchHome::Link(notes, file);
        } else if (kind == QStringLiteral("foreign owner")) {
            ScratchHome::Write(file, notesText);
            QVERIFY(::chown(EncodeFileName(file).constData(), 4242, 4242) == 0);
        } else {
            QFile sparse(file);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            // 2 GiB of zero bytes that take next to no disk space, but reading them whole would
            // cost time and memory.
            QVERIFY(sparse.resize(qint64(2) << 30));
        }
        PrefixChooserSeam::StartRecording();
        PrefixChooserSeam::QueueAnswer(1);
        QCOMPARE(ChooseGamePrefix(h.Roots()), std::optional(h.Path(".local/share/bottles/bottles/B")));
        QCOMPARE(PrefixChooserSeam::TakeShown().last().second, 0);
        // The pick has put a regular file in the place of whatever stood there; the next checks
        // see that it belongs to this user and is small.
        QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        QCOMPARE(QFileInfo(file).ownerId(), ::getuid());
        QVERIFY(QFileInfo(file).size() < 1024);
        if (kind == QStringLiteral("link")) QCOMPARE(ScratchHome::Read(notes), notesText);
        PrefixChooserSeam::QueueAnswer(0);
        QVERIFY(ChooseGamePrefix(h.Roots()));
        QCOMPARE(PrefixChooserSeam::TakeShown().last().second, 1); // the pick was remembered
    }

    // The remembered pick comes back as the same folder, blanks at either end included; a file
    // written with its blanks unencoded still reads.
    void lastChoiceRoundTrip_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/home/p/Games/quelvaris";
        QTest::newRow("blanks inside") << "/home/p/Meine Spiele/Quelvaris";
        QTest::newRow("a blank at the end") << "/home/p/Spiel ";
        QTest::newRow("a blank at the start of a name") << "/home/p/ Spiel";
        // The "%20" belongs to the folder's name. The percent sign itself has to be encoded when
        // written, or reading would turn it into a blank and name another folder.
        QTest::newRow("a tab and a percent sign") << "/home/p/a\tb%20c";
        QTest::newRow("no UTF-8") << QStringLiteral("/home/p/Spiel") + QChar(0xDCE4);
    }
    void lastChoiceRoundTrip() {
        QFETCH(QString, folder);
        QCOMPARE(LastChoiceFromSettings(LastChoiceSettingsText(folder)), folder);
        // Text after the equals sign that was never encoded is taken as it stands, blank included.
        QCOMPARE(LastChoiceFromSettings("[General]\nlastPrefix=/home/p/Meine Spiele\n"),
                 QStringLiteral("/home/p/Meine Spiele"));
    }

    // What a bug report's log shows when the game's folder is missing: the program's and Qt's
    // versions and platform first, the prefix and why, the game's folder on Linux, and the box.
    void verboseLogOfAMissingGameFolder() {
        ScratchHome h;
        // Two kinds of unusual character: ESC, which must not reach the log as it is, and an
        // ordinary ä, which must.
        const QString prefix = h.Path("Spiel\x1b") + QChar(0xE4);
        // C:\Fehlt is none of the folders that Prefix creates, so the game is installed by its
        // hive but its folder is missing.
        ScratchHome::Prefix(prefix, true, "C:\\\\Fehlt\\\\");
        ScratchHome::Write(prefix + "/user.reg", GameUserReg());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), h.Roots().Home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), h.Path(".local/state"));
        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(QV_EDITOR), {"--verbose", "--prefix", prefix});
        QString log;
        QDeadlineTimer deadline(60000);
        // Reads until the box has been logged, the program ends or a minute has passed. A box
        // waits for the player, so the program would not end by itself and is killed afterwards;
        // its exit code means nothing here.
        while (!log.contains(QStringLiteral("quelvaris.tools: box")) && !deadline.hasExpired() &&
               editor.state() != QProcess::NotRunning) {
            editor.waitForReadyRead(1000);
            log += QString::fromLocal8Bit(editor.readAllStandardError());
        }
        editor.kill();
        editor.waitForFinished();
        const QStringList lines = log.split(u'\n');
        QVERIFY2(lines[0].contains(QStringLiteral("quelvaris-config ")) &&
                     lines[0].contains(" with Qt " + QString::fromLatin1(qVersion())),
                 qPrintable(log));
        // The name as the log has to show it: ESC written out as \x1B, the ä unchanged.
        const QString shown = h.Path("Spiel\\x1B") + QChar(0xE4);
        for (const QString& line :
             {QStringLiteral("Qt platform offscreen"), "prefix: " + shown + " (given by --prefix)",
              "the game's folder C:\\Fehlt\\ is on Linux " + shown + "/dosdevices/c:/Fehlt",
              QStringLiteral("quelvaris.tools: box ")})
            QVERIFY2(log.contains(line), qPrintable(line + u'\n' + log));
        // A replacement character would mean that some text was not valid in the locale's
        // encoding; a raw ESC could steer the terminal of whoever reads the log.
        QVERIFY2(!log.contains(QChar(0xFFFD)) && !log.contains(QChar(0x1b)), qPrintable(log));
    }

    void listPrefixesCommand() {
        ScratchHome h;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), h.Roots().Home);
        // These variables of the real session would lead the program out of the scratch home;
        // without them it builds its folders from HOME.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
        env.remove(QStringLiteral("WINEPREFIX"));
        // Gives the exit code and what went to standard output. Error output is not included, so
        // the tests that need it start a process of their own.
        auto run = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(QV_EDITOR), args);
            p.waitForFinished(30000);
            return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()));
        };
        // Nothing found: no output, and the exit code 1 tells a script so.
        QCOMPARE(run({"--list-prefixes"}), std::make_pair(1, QString()));
        LayOutEverything(h);
        h.SettleHives(); // hives changed just now are not remembered
        const auto [code, out] = run({"--list-prefixes"});
        QCOMPARE(code, 0);
        QCOMPARE(out, "Steam\t" + h.Outside("SteamLibrary/steamapps/compatdata/222/pfx") + u'\t' +
                          h.Outside("SteamLibrary/steamapps/compatdata/222/pfx/drive_c/Games/Quelvaris") +
                          "\nLutris\t" + h.Path("Games/quelvaris") + u'\t' +
                          h.Path("Games/quelvaris/drive_c/Games/Quelvaris2") + u'\n');
        // --verbose says where the search looked, and that the hives were not read again.
        QProcess verbose;
        verbose.setProcessEnvironment(env);
        // The run before this one has written the cache, so with settled hives this one may read
        // none, which the check for " read" at a line's end confirms.
        verbose.start(QStringLiteral(QV_EDITOR), {"--list-prefixes", "--verbose"});
        QVERIFY(verbose.waitForFinished(30000));
        const QString log = QString::fromLocal8Bit(verbose.readAllStandardError());
        QVERIFY2(log.contains("quelvaris.launchers: Steam " +
                              h.Outside("SteamLibrary/steamapps/compatdata/222/pfx") +
                              " unchanged since the last start\n"),
                 qPrintable(log));
        QVERIFY(log.contains("quelvaris.launchers: umu looks in " + h.Path("Games/umu") + " - not there\n"));
        QVERIFY(!log.contains(" read\n"));
        // Control characters and bytes that are no UTF-8 are written as \xHH.
        ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/Esc\x1b") + QChar(0xDCE4), true);
        QVERIFY(
            run({"--list-prefixes"})
                .second.contains("Bottles\t" + h.Path(".local/share/bottles/bottles/Esc\\x1B\\xE4") + u'\t'));
        // A name with a tab stays one line of three fields.
        ScratchHome::Prefix(h.Path(".local/share/bottles/bottles/Tab\there"), true);
        QVERIFY(
            run({"--list-prefixes"})
                .second.contains("Bottles\t" + h.Path(".local/share/bottles/bottles/Tab\\there") + u'\t'));
        QCOMPARE(run({"--bogus"}).first, 1);
        // Qt's own options are Qt's; an unknown one is refused in German.
        QProcess bogus;
        bogus.setProcessEnvironment(env);
        // "-style" takes the next word as its value. Comparing the whole error output shows that
        // neither is blamed and that only the last option is refused.
        bogus.start(QStringLiteral(QV_EDITOR), {"-style", "windows", "--bogus"});
        QVERIFY(bogus.waitForFinished(30000));
        QCOMPARE(bogus.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(bogus.readAllStandardError()),
                 QStringLiteral("Unbekannte Option 'bogus'.\n"));
        QCOMPARE(run({"--style=windows", "-reverse", "-visual", "0x21", "--version"}).first, 0);
        QTemporaryDir demo;
        QVERIFY(WriteDemoPrefix(demo.path()));
        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(QV_EDITOR),
                     {"-platform", "offscreen", "-style", "windows", "--verbose", "--prefix", demo.path()});
        // waitForReadyRead waits on the chosen channel, and the log comes on standard error;
        // without this the loop could wait for output that never comes.
        editor.setReadChannel(QProcess::StandardError);
        QVERIFY(editor.waitForStarted());
        // SIGTERM once the window has loaded (its handler is set before the window shows).
        QByteArray editorLog;
        // Each round waits up to 30 seconds for more, so the loop ends either with the wanted line
        // or when the program falls silent or exits; the check after it tells which.
        while (!editorLog.contains("INSTALL_PATH = ") && editor.waitForReadyRead(30000))
            editorLog += editor.readAllStandardError();
        QVERIFY2(editorLog.contains("INSTALL_PATH = "), editorLog.constData());
        editor.terminate();
        QVERIFY(editor.waitForFinished(10000));
        // An ordinary exit with code 0 shows that the signal was handled and the program closed by
        // itself; without a handler SIGTERM would count as a crash here.
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
        // No handler for SIGBUS: after the load has read the hives, the program catches no
        // such signal, and one sent to it ends it as it ends any program.
        QProcess loaded;
        QProcessEnvironment plain = env;
        // The sanitizer build's runtime catches SIGBUS itself unless told not to.
        if (plain.contains(QStringLiteral("ASAN_OPTIONS")))
            plain.insert(QStringLiteral("ASAN_OPTIONS"),
                         plain.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":handle_sigbus=0"));
        loaded.setProcessEnvironment(plain);
        // Runs in the child before the program starts. With a core size limit of 0 the SIGBUS sent
        // below leaves no core file.
        loaded.setChildProcessModifier([] {
            const struct rlimit none { 0, 0 };
            ::setrlimit(RLIMIT_CORE, &none);
        });
        loaded.start(QStringLiteral(QV_EDITOR),
                     {"-platform", "offscreen", "--verbose", "--prefix", demo.path()});
        loaded.setReadChannel(QProcess::StandardError);
        QVERIFY(loaded.waitForStarted());
        QByteArray loadLog;
        while (!loadLog.contains("INSTALL_PATH = ") && loaded.waitForReadyRead(10000))
            loadLog += loaded.readAllStandardError();
        QVERIFY2(loadLog.contains("INSTALL_PATH = "), loadLog.constData());
        // The kernel lists here, as a hexadecimal mask, which signals the process has handlers
        // for. It has to be read while the process still runs.
        QFile status(QStringLiteral("/proc/%1/status").arg(loaded.processId()));
        QVERIFY(status.open(QIODevice::ReadOnly));
        QByteArray caught;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:")) caught = line;
        // mid(7) skips "SigCgt:". Signal n is bit n - 1 of the mask, so with SIGBUS as 7 the bit
        // tested is 0x40.
        QVERIFY2(!(caught.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGBUS - 1))),
                 caught.constData());
        ::kill(pid_t(loaded.processId()), SIGBUS);
        QVERIFY(loaded.waitForFinished(10000));
        QCOMPARE(loaded.exitStatus(), QProcess::CrashExit);
        const auto help = run({"--help"});
        QCOMPARE(help.first, 0);
        QVERIFY(help.second.startsWith(QStringLiteral("Aufruf: quelvaris-config")));
        QCOMPARE(run({"--version"}), std::make_pair(0, QStringLiteral("quelvaris-config " QV_VERSION "\n")));
    }

    // The chooser shows every name readably, each cell's whole text as its tooltip, and the
    // player can widen each column.
    void chooserList() {
        const QString longPath =
            QStringLiteral("/home/spieler/") + QString(300, u'x') + QStringLiteral("/pfx");
        // The fields are launcher, prefix, Windows folder, Linux folder and reason. The first row
        // has an overlong path, the second a byte that is no UTF-8, the third a reason why there
        // is no folder.
        const QList<GamePrefix> found{
            {"Steam", longPath, "C:\\Games\\Quelvaris\\", longPath + "/drive_c", ""},
            {"Bottles", QStringLiteral("/b/Spiel") + QChar(0xDCE4), "C:\\Q\\", "", ""},
            {"Steam", "/s/pfx", "S:\\Q\\", "", QString::fromUtf8("Laufwerk S: fehlt")}};
        QTreeWidget list;
        FillPrefixList(list, found);
        QCOMPARE(list.topLevelItemCount(), 3);
        QCOMPARE(list.topLevelItem(1)->text(3), QStringLiteral("/b/Spiel\\xE4"));
        // Where the folder is missing, its cell gives the reason in words instead of staying
        // empty.
        QCOMPARE(list.topLevelItem(2)->text(2), QString::fromUtf8("(kein Ordner: Laufwerk S: fehlt)"));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(list.topLevelItem(r)->toolTip(c), list.topLevelItem(r)->text(c));
        // The cell holds the whole path of more than 300 characters; if the view shortens it, that
        // is only how it is drawn, and the tooltip still has it all.
        QCOMPARE(list.topLevelItem(0)->text(3), longPath);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(list.header()->sectionResizeMode(c), QHeaderView::Interactive);
    }

    void wineMenuEntries_data() {
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QStringList>("prefixes");
        QTest::newRow("as Wine writes it")
            << QByteArray("[Desktop Entry]\nExec=env WINEPREFIX=\"/home/p/Spiele/q\" wine C:\\\\\\\\x.exe\n")
            << QStringList{"/home/p/Spiele/q"};
        // A quote followed by a blank may end the path, and here two do: after b and after c. Both
        // readings are returned, the shorter first, since the text alone cannot decide. The
        // carriage return at the line's end must not get into the path.
        QTest::newRow("quotes in the path, read each way")
            << QByteArray("Exec=env WINEPREFIX=\"/p/a \"b\" c\" wine x\r\n")
            << QStringList{"/p/a \"b", "/p/a \"b\" c"};
        // The same text can be meant as it stands or with its escapes resolved, so both are
        // returned, the literal one first.
        QTest::newRow("escaped as desktop entries escape")
            << QByteArray("Exec=env WINEPREFIX=\"/p/a \\\"b\\\"\" wine x\n")
            << QStringList{"/p/a \\\"b\\\"", "/p/a \"b\""};
        QTest::newRow("no quotes") << QByteArray("Exec=env WINEPREFIX=/p/q wine x\n") << QStringList{"/p/q"};
        QTest::newRow("~/.wine names none") << QByteArray("Exec=wine C:\\\\x.exe\n") << QStringList{};
        // A path that does not start at the root is dropped, because nothing in the entry says
        // where it would begin.
        QTest::newRow("a relative path") << QByteArray("Exec=env WINEPREFIX=\"q\" wine x\n") << QStringList{};
        QTest::newRow("not the Exec line")
            << QByteArray("Name=env WINEPREFIX=\"/p\" wine\n") << QStringList{};
    }
    void wineMenuEntries() {
        QFETCH(QByteArray, desktop);
        QFETCH(QStringList, prefixes);
        QCOMPARE(WineMenuEntryPrefixes(desktop), prefixes);
    }

    // The README's list of where the search looks names every launcher of the table.
    void readmeNamesEveryLauncher() {
        QFile readme(qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        // The two sentences mark the start and end of the list. Whoever rewords them in the README
        // has to change them here too, or the check for both places fails.
        const qsizetype from = text.indexOf(QStringLiteral("else at every prefix your launchers know"));
        const qsizetype to = text.indexOf(QStringLiteral("Launcher files that are no small regular files"));
        QVERIFY(from > 0 && to > from);
        const QString list = text.mid(from, to - from);
        // The names come from the program's own table, so a launcher added there makes this test
        // fail until the README names it.
        for (const QString& name : LauncherProducts())
            QVERIFY2(list.contains(name), qPrintable(name));
    }
};

// Creates a QApplication before the tests run, which the QTreeWidget in some of them needs. The
// moc file is included because the class with Q_OBJECT is declared in a source file, not in a
// header.
QTEST_MAIN(TestLaunchers)
#include "test_launchers.moc"
