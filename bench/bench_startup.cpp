// Time from process start to the window loaded on the demo installation with a 32 MB
// system.reg, against a bare Qt Widgets window's start to first exposure; both offscreen.
#include "bigsystemreg.h"
#include "demoprefix.h"
#include "programrun.h"
#include "timings.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

namespace {

class ExposeWatcher : public QObject {
protected:
    // Quits on whichever of the two events comes first. Returning false lets the window still
    // handle the event itself.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose || e->type() == QEvent::Paint) QCoreApplication::quit();
        return false;
    }
};

// The filter is installed before show(), so the first exposure can't slip past it. The event loop
// then runs only until that exposure, and the process ends, which is what the parent times.
int RunBare(int& argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(540, 408);
    ExposeWatcher watcher;
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    int result = 0;
    // Both child modes must be handled before anything below: the benchmark starts its own
    // executable again, and a child that got past these lines would build a prefix and start
    // children of its own.
    if (RunProgramMode(argc, argv, "--editor", result)) return result;
    if (argc > 1 && QByteArray(argv[1]) == "--bare") return RunBare(argc, argv);

    QTemporaryDir tmp;
    const QString prefix = tmp.path() + QStringLiteral("/pfx");
    if (!WriteDemoPrefix(prefix)) return 1;
    {
        // Replaces the demo's hive with the big one. The block closes the file, and so flushes it,
        // before a child reads it.
        QFile system(prefix + QStringLiteral("/system.reg"));
        if (!system.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        system.write(BigSystemReg((SmokeRun() ? 2 : 32) * 1024 * 1024));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    // Both modes get the same environment and the same executable, so the runs differ only in the
    // argument.
    auto timeRun = [&](const char* mode) {
        return TimeProcess(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(mode)}, env);
    };
    const int runs = Rounds(argc > 1 ? std::atoi(argv[1]) : 9);
    // The results come in the order of the two callbacks, editor first; swapping one without the
    // other would turn the ratio upside down.
    const auto [editor, bare] = TimeAlternately(
        runs, [&] { return timeRun("--editor"); }, [&] { return timeRun("--bare"); });
    std::printf("runs: %d each, offscreen, system.reg %d MB\n", runs, SmokeRun() ? 2 : 32);
    std::printf("editor, start to window loaded  %s\n", editor.Text().constData());
    std::printf("bare window, start to exposure  %s\n", bare.Text().constData());
    std::printf("ratio of medians %.2f (target <= 1.3)\n", editor.Median() / bare.Median());
    return BenchExit();
}
