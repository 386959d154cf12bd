// The first start after a boot, as a player meets it: a home with 300 Steam prefixes whose
// system.reg are copies of one written by real Wine (one of them holding the game), their
// pages dropped from the page cache before each run; on a real X server, from process start
// until the loaded window's stamped caption is on the server. The search (with its cache
// filled by an earlier start, and the first start ever without it) against the same start
// with WINEPREFIX naming the game's prefix; then both warm. Then a home of 10,000 Steam
// prefixes (their system.reg hard links to the one without the game): the first start and
// the second, which reads no hive. Last, the peak memory of a search through crafted launcher
// files against a plain start.
#include "demoprefix.h"
#include "programrun.h"
#include "realprefix.h"
#include "timings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Xlib's macros clash with Qt's names: after every Qt header.
#include "xdisplay.h"

namespace {

bool WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The hive without the game's keys: what every other prefix of the player holds.
QByteArray WithoutGame(const QByteArray& hive) {
    QByteArray out;
    for (const QByteArray& part : hive.split('['))
        if (out.isEmpty() || !part.toLower().startsWith("software\\\\wow6432node\\\\trevandolix"))
            out += (out.isEmpty() ? "" : "[") + part;
    return out;
}

// Drops every file below `dir` from the page cache, as after a boot (written data must be
// on the disk for that: the caller syncs first).
int DropFromPageCache(const QString& dir) {
    int files = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        ++files;
    }
    return files;
}

// The peak resident memory of a run of a program in kB.
long PeakMemoryKb(const QByteArray& program, const QList<QByteArray>& args, const QProcessEnvironment& env) {
    std::vector<QByteArray> envText;
    for (const QString& e : env.toStringList())
        envText.push_back(e.toLocal8Bit());
    std::vector<char*> argv{const_cast<char*>(program.constData())}, envp;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    for (QByteArray& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    int result = 0;
    if (RunProgramMode(argc, argv, "--run", result)) return result;
    // 15 rounds by default: with 9, the warm ratio of one build moved between 1.04 and 1.11
    // from run to run.
    const int runs = Rounds(argc > 1 ? qMax(5, std::atoi(argv[1])) : 15);
    const int prefixes = SmokeRun() ? 20 : 300;
    const QString editor = BuiltEditor(argc, argv);

    QTemporaryDir tmp;
    const QString home = tmp.path() + QStringLiteral("/home");
    const QString compat = home + QStringLiteral("/.local/share/Steam/steamapps/compatdata/");
    const QString game = compat + QStringLiteral("2400000/pfx");
    bool realWine = false;
    if (!MakePrefix(game, realWine)) return 1;
    QFile made(game + QStringLiteral("/system.reg"));
    if (!made.open(QIODevice::ReadOnly)) return 1;
    const QByteArray other = WithoutGame(made.readAll());
    for (int i = 0; i + 1 < prefixes; ++i)
        if (!WriteFile(compat + QString::number(1000000 + i * 10) + QStringLiteral("/pfx/system.reg"), other))
            return 1;
    ::sync();

    XvfbServer xvfb(50);
    Display* dpy = xvfb.Open();
    if (!dpy) return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), PrivateRuntimeDir(tmp.path()));
    env.insert(QStringLiteral("DISPLAY"), xvfb.Name());
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const char* name :
         {"WINEPREFIX", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    QProcessEnvironment direct = env;
    direct.insert(QStringLiteral("WINEPREFIX"), game);
    const QString cacheFile = home + QStringLiteral("/.cache/quelvaris-config/prefixes");
    const QByteArray stamped = "Quelvaris-Config [040617.1518]";
    auto start = [&](const QProcessEnvironment& e, bool cold) {
        if (cold) DropFromPageCache(home);
        return TimeToCaption(dpy, editor, {}, e, stamped);
    };

    std::printf("%d Steam prefixes, system.reg %.2f MB each (%s); %d files dropped from the page cache "
                "before each cold run; X server: Xvfb %s; %d runs each, alternating\n",
                prefixes, other.size() / 1048576.0,
                realWine ? "copies of one made by real Wine" : "the demo prefix's", DropFromPageCache(home),
                qPrintable(xvfb.Name()), runs);
    start(env, false); // fills the cache, as an earlier start did
    start(direct, false);
    std::vector<double> coldDirect, coldCached, coldFirst;
    for (int i = 0; i < runs; ++i) {
        coldDirect.push_back(start(direct, true));
        coldCached.push_back(start(env, true));
        QFile::remove(cacheFile);
        coldFirst.push_back(start(env, true));
    }
    const Timings d = Timings::Of(coldDirect), c = Timings::Of(coldCached), f = Timings::Of(coldFirst);
    std::printf("cold, WINEPREFIX given         %s\n", d.Text().constData());
    std::printf("cold, search with its cache    %s  ratio %.2f (target <= 1.2)\n", c.Text().constData(),
                c.Median() / d.Median());
    std::printf("cold, first start ever         %s  ratio %.2f (target <= 1.5)\n", f.Text().constData(),
                f.Median() / d.Median());
    const auto [warmSearch, warmDirect] = TimeAlternately(
        runs, [&] { return start(env, false); }, [&] { return start(direct, false); });
    std::printf("warm, WINEPREFIX given         %s\n", warmDirect.Text().constData());
    std::printf("warm, search with its cache    %s  ratio %.2f (target <= 1.1)\n",
                warmSearch.Text().constData(), warmSearch.Median() / warmDirect.Median());

    // Ten thousand prefixes: the first start fills the cache, the second reads no hive.
    {
        const int many = SmokeRun() ? 200 : 10000;
        const QString manyHome = tmp.path() + QStringLiteral("/many");
        const QString manyCompat = manyHome + QStringLiteral("/.local/share/Steam/steamapps/compatdata/");
        const QString empty = tmp.path() + QStringLiteral("/empty.reg");
        if (!WriteFile(empty, other) || !QDir().mkpath(manyCompat + QStringLiteral("1")) ||
            QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), game, manyCompat + QStringLiteral("1/pfx")}) != 0)
            return 1;
        for (int i = 1; i < many; ++i) {
            const QByteArray dir = QFile::encodeName(manyCompat + QString::number(2000000 + i));
            if (::mkdir(dir.constData(), 0755) != 0 || ::mkdir(dir + "/pfx", 0755) != 0 ||
                ::link(QFile::encodeName(empty).constData(), dir + "/pfx/system.reg") != 0)
                return 1;
        }
        ::usleep(100000); // hives changed just before a search are read again at the next one
        QProcessEnvironment manyEnv = env;
        manyEnv.insert(QStringLiteral("HOME"), manyHome);
        const double first = start(manyEnv, false);
        const double second = start(manyEnv, false);
        QProcess verbose;
        QProcessEnvironment listEnv = manyEnv;
        listEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        verbose.setProcessEnvironment(listEnv);
        verbose.start(editor, {QStringLiteral("--list-prefixes"), QStringLiteral("--verbose")});
        verbose.waitForFinished(120000);
        const int reread =
            QString::fromLocal8Bit(verbose.readAllStandardError()).count(QStringLiteral(" read\n"));
        if (reread != 0) ++FailedMeasurements();
        std::printf("%d Steam prefixes (hard links to one hive): first start %.1f ms, second start %.1f ms; "
                    "hives read by a third search: %d (target 0), cache %.2f MB\n",
                    many, first, second, reread,
                    QFileInfo(manyHome + QStringLiteral("/.cache/quelvaris-config/prefixes")).size() /
                        1048576.0);
    }

    // Memory: launcher files crafted to cost the most below the size limit, beside the game.
    const QString crafted = tmp.path() + QStringLiteral("/crafted");
    const qsizetype limit = 1024 * 1024;
    QByteArray strings;
    while (strings.size() < limit - 8)
        strings += "\"a\" ";
    if (!WriteFile(crafted + QStringLiteral("/.local/share/lutris/games/deep.yml"), QByteArray(limit, '[')) ||
        !WriteFile(crafted + QStringLiteral("/.local/share/lutris/games/flat.yml"),
                   QByteArray("game: [") + QByteArray(limit - 16, '1').replace("11", "1,") + "]") ||
        !WriteFile(crafted + QStringLiteral("/.local/share/bottles/data.yml"), QByteArray(limit, '{')) ||
        !WriteFile(crafted + QStringLiteral("/.config/heroic/GamesConfig/deep.json"),
                   QByteArray(limit, '[')) ||
        !WriteFile(crafted + QStringLiteral("/.local/share/Steam/steamapps/libraryfolders.vdf"),
                   QByteArray(limit, '{')) ||
        !WriteFile(crafted + QStringLiteral("/.local/share/Steam/config/libraryfolders.vdf"), strings) ||
        !QFile::link(game, crafted + QStringLiteral("/.wine")))
        return 1;
    QProcessEnvironment offscreen = env;
    offscreen.remove(QStringLiteral("DISPLAY"));
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    offscreen.remove(QStringLiteral("WINEPREFIX"));
    offscreen.insert(QStringLiteral("HOME"), crafted);
    QProcessEnvironment plain = offscreen;
    plain.insert(QStringLiteral("WINEPREFIX"), game);
    const QByteArray self = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath());
    long searchKb = 0, plainKb = 0;
    for (int i = 0; i < 3; ++i) {
        const long s = PeakMemoryKb(self, {"--run"}, offscreen), p = PeakMemoryKb(self, {"--run"}, plain);
        if (s < 0 || p < 0) return 1;
        searchKb = std::max(searchKb, s);
        plainKb = std::max(plainKb, p);
    }
    std::printf("peak memory (offscreen, to the loaded window): plain start %.1f MB, search through crafted "
                "launcher files %.1f MB, %.1f MB more (target < 50)\n",
                plainKb / 1024.0, searchKb / 1024.0, (searchKb - plainKb) / 1024.0);
    return BenchExit();
}
