// The search for the game in the launchers' prefixes must not make the start feel slower:
// a scratch home with 300 Steam prefixes (each with a 2 MB system.reg, one holding the
// game), a Lutris and a Bottles prefix. Start to the loaded window with the search, against
// the same start with WINEPREFIX naming the right prefix; both offscreen.
#include "bigsystemreg.h"
#include "demoprefix.h"
#include "programrun.h"
#include "timings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

int main(int argc, char** argv) {
    // The children run the program as it starts: with WINEPREFIX given, or searching.
    int result = 0;
    if (RunProgramMode(argc, argv, "--with-prefix", result) || RunProgramMode(argc, argv, "--search", result))
        return result;

    QTemporaryDir tmp;
    const QString home = tmp.path() + QStringLiteral("/home");
    const QString compat = home + QStringLiteral("/.local/share/Steam/steamapps/compatdata/");
    const QByteArray empty = BigSystemReg(2 * 1024 * 1024, nullptr, false);
    QString game;
    const int prefixes = SmokeRun() ? 20 : 300;
    for (int i = 0; i < prefixes; ++i) {
        const QString pfx = compat + QString::number(200000 + i * 10) + QStringLiteral("/pfx");
        if (i == prefixes / 2) {
            // As Wine writes it: the game's key in its sorted place, after Software\Classes.
            const QByteArray withGame =
                empty + "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris] 1797385621\n"
                        "#time=1dd8cff58287904\n\"INSTALL_PATH\"=\"C:\\\\Games\\\\Quelvaris\\\\\"\n";
            if (!WriteDemoPrefix(pfx) || !WriteFile(pfx + QStringLiteral("/system.reg"), withGame)) return 1;
            game = pfx;
        } else if (!WriteFile(pfx + QStringLiteral("/system.reg"), empty)) {
            return 1;
        }
    }
    if (!WriteFile(home + QStringLiteral("/Games/lutris-game/system.reg"), empty) ||
        !WriteFile(home + QStringLiteral("/.local/share/lutris/games/x-1.yml"),
                   "game:\n  prefix: " + QFile::encodeName(home) + "/Games/lutris-game\n") ||
        !WriteFile(home + QStringLiteral("/.local/share/bottles/bottles/B/system.reg"), empty))
        return 1;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), PrivateRuntimeDir(tmp.path()));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    auto timeRun = [&](const char* mode) {
        QProcessEnvironment e = env;
        if (QByteArray(mode) == "--with-prefix")
            e.insert(QStringLiteral("WINEPREFIX"), game);
        else
            e.remove(QStringLiteral("WINEPREFIX"));
        return TimeProcess(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(mode)}, e);
    };
    const int runs = Rounds(argc > 1 ? std::atoi(argv[1]) : 11);
    const auto [search, direct] = TimeAlternately(
        runs, [&] { return timeRun("--search"); }, [&] { return timeRun("--with-prefix"); });
    std::printf(
        "runs: %d each, offscreen; %d Steam prefixes with 2 MB system.reg, a Lutris and a Bottles prefix\n",
        runs, prefixes);
    std::printf("with the search       %s\n", search.Text().constData());
    std::printf("WINEPREFIX given      %s\n", direct.Text().constData());
    std::printf("ratio of medians %.2f (target <= 1.5)\n", search.Median() / direct.Median());
    return BenchExit();
}
