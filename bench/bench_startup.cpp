// Time from process start to the window loaded on the demo installation with a 32 MB
// system.reg, against a bare Qt Widgets window's start to first exposure; both offscreen.
#include "bigsystemreg.h"
#include "demoprefix.h"
#include "editorrun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class ExposeWatcher : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose || e->type() == QEvent::Paint) QCoreApplication::quit();
        return false;
    }
};

int RunBare(int& argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(540, 408);
    ExposeWatcher watcher;
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}

double MedianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--editor") return RunEditorUntilLoaded(argc, argv, false);
    if (argc > 1 && QByteArray(argv[1]) == "--bare") return RunBare(argc, argv);

    QTemporaryDir tmp;
    const QString prefix = tmp.path() + QStringLiteral("/pfx");
    if (!WriteDemoPrefix(prefix)) return 1;
    {
        QFile system(prefix + QStringLiteral("/system.reg"));
        if (!system.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        system.write(BigSystemReg(32 * 1024 * 1024));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    auto timeRun = [&](const char* mode) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(mode)});
        p.waitForFinished(60000);
        return double(t.nsecsElapsed()) / 1e6;
    };
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    timeRun("--editor"); // warm the page cache and the font cache
    timeRun("--bare");
    std::vector<double> editor, bare;
    for (int i = 0; i < runs; ++i) {
        editor.push_back(timeRun("--editor"));
        bare.push_back(timeRun("--bare"));
    }
    const double e = MedianOf(editor), b = MedianOf(bare);
    std::printf("runs: %d each, offscreen, system.reg 32 MB\n", runs);
    std::printf("editor, start to window loaded  median %8.1f ms (min %.1f, max %.1f)\n", e,
                *std::min_element(editor.begin(), editor.end()),
                *std::max_element(editor.begin(), editor.end()));
    std::printf("bare window, start to exposure  median %8.1f ms (min %.1f, max %.1f)\n", b,
                *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()));
    std::printf("ratio of medians %.2f (target <= 1.3)\n", e / b);
    return 0;
}
