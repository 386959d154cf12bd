// Start-up as a player sees it: on a real X server (Xvfb, started here), from process start
// until the loaded window's stamped caption is on the server, on a prefix made by real Wine
// (the demo prefix when Wine is missing) and on a copy of it with system.reg grown to 32 MB;
// against a bare Qt window of the same size showing one label in the editor's font, whose
// caption is stamped at the same moment: its first activation. The three run in turn; then
// each one's peak memory.
#include "demoprefix.h"
#include "realprefix.h"
#include "timings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

// Xlib's macros clash with Qt's names: after every Qt header.
#include "xdisplay.h"

namespace {

const char* const kBareTitle = "bare window [ready]";

// Like the editor, it stamps its caption when it first becomes the active window, so that
// both are timed to the same moment of their lives.
class BareWindow : public QWidget {
protected:
    bool event(QEvent* e) override {
        const bool result = QWidget::event(e);
        if (e->type() == QEvent::WindowActivate && windowTitle() != QLatin1String(kBareTitle))
            setWindowTitle(QString::fromLatin1(kBareTitle));
        return result;
    }
};

int RunBare(int& argc, char** argv) {
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(540, 408);
    QLabel label(QStringLiteral("Quelvaris-Config"), &window);
    label.move(16, 12);
    window.show();
    window.activateWindow();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--bare") return RunBare(argc, argv);
    // 100 rounds by default: a single round swings by a fifth either way on a small machine, the
    // ratio of the medians of 15 by some 5 % from run to run, and that of 40 still by up to 6 %.
    const int runs = Rounds(argc > 1 ? qMax(15, std::atoi(argv[1])) : 100);
    const QString editor = BuiltEditor(argc, argv);

    // The same prefix twice: as Wine made it, and a copy with system.reg grown to 32 MB.
    QTemporaryDir tmp;
    const QString prefix = tmp.path() + QStringLiteral("/pfx");
    const QString grown = tmp.path() + QStringLiteral("/grown");
    bool realWine = false;
    if (!MakePrefix(prefix, realWine)) return 1;
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), prefix, grown}) != 0 ||
        !Grow(grown, qint64(SmokeRun() ? 4 : 32) * 1024 * 1024))
        return 1;

    XvfbServer xvfb(70);
    Display* dpy = xvfb.Open();
    if (!dpy) return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.Name());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), PrivateRuntimeDir(tmp.path()));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcessEnvironment grownEnv = env;
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    grownEnv.insert(QStringLiteral("WINEPREFIX"), grown);
    const QByteArray stamped = "Quelvaris-Config [040617.1518]";
    const QString self = QString::fromLocal8Bit(argv[0]);
    auto size = [](const QString& p) {
        return QFileInfo(p + QStringLiteral("/system.reg")).size() / 1048576.0;
    };
    std::printf("prefix: %s, system.reg %.1f MB and grown to %.1f MB; X server: Xvfb %s; %d runs of each, "
                "the three in turn\n",
                realWine ? "made by real Wine" : "the demo prefix (Wine is not installed)", size(prefix),
                size(grown), qPrintable(xvfb.Name()), runs);

    // The three in turn, so that the machine's drift hits them alike; one unmeasured run each.
    // Each also until its window is drawn as it stays: the caption comes before the rest of the
    // load, and the loaded window is painted after it.
    struct Start {
        QString Program;
        QStringList Args;
        const QProcessEnvironment& Env;
        QByteArray Caption;
    };
    const Start starts[] = {
        {editor, {}, env, stamped}, {editor, {}, grownEnv, stamped}, {self, {"--bare"}, env, kBareTitle}};
    auto start = [&](const Start& s, double* painted, qint64* peakKb = nullptr) {
        return TimeToCaption(dpy, s.Program, s.Args, s.Env, s.Caption, peakKb, 1500, painted);
    };
    std::vector<double> ms[3], painted[3];
    for (const Start& s : starts)
        start(s, nullptr);
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < 3; ++k) {
            double drawn = -1;
            ms[k].push_back(start(starts[k], &drawn));
            painted[k].push_back(drawn);
        }
    const Timings small = Timings::Of(ms[0]), big = Timings::Of(ms[1]), bare = Timings::Of(ms[2]);
    std::printf("editor, %4.1f MB hive: %s  ratio %.2f (target <= 1.1)\n", size(prefix),
                small.Text().constData(), small.Median() / bare.Median());
    std::printf("editor, %4.1f MB hive: %s  ratio %.2f (target <= 1.1)\n", size(grown),
                big.Text().constData(), big.Median() / bare.Median());
    std::printf("bare window:          %s\n", bare.Text().constData());
    std::printf("grown hive against the small one: %+.1f %% (target within 3 %%)\n",
                (big.Median() / small.Median() - 1) * 100);
    const Timings smallDrawn = Timings::Of(painted[0]), bigDrawn = Timings::Of(painted[1]),
                  bareDrawn = Timings::Of(painted[2]);
    std::printf(
        "to the window drawn as it stays: editor %s (%.2f) and %s (%.2f, grown hive), bare window %s\n",
        smallDrawn.Text().constData(), smallDrawn.Median() / bareDrawn.Median(), bigDrawn.Text().constData(),
        bigDrawn.Median() / bareDrawn.Median(), bareDrawn.Text().constData());
    // Each round's editor start against the bare window of the same round: the machine's drift
    // between rounds falls out.
    for (int k = 0; k < 2; ++k) {
        std::vector<double> ratios;
        for (size_t i = 0; i < ms[k].size(); ++i)
            ratios.push_back(ms[k][i] / ms[2][i]);
        const Timings r = Timings::Of(ratios);
        std::printf("round by round, editor on the %s hive against the bare window: median %.2f (min %.2f, "
                    "max %.2f)\n",
                    k == 0 ? "small" : "grown", r.Median(), r.Ms.front(), r.Ms.back());
    }

    // Peak memory, 1.5 s after the caption (the icon's larger sizes come a second after the
    // show): a few runs each, the medians.
    std::vector<double> kb[3];
    for (int i = 0; i < qMax(1, Rounds(3)); ++i) {
        for (int k = 0; k < 3; ++k) {
            qint64 peak = -1;
            start(starts[k], nullptr, &peak);
            kb[k].push_back(double(peak));
        }
    }
    const double m0 = Timings::Of(kb[0]).Median(), m1 = Timings::Of(kb[1]).Median(),
                 mb = Timings::Of(kb[2]).Median();
    std::printf("peak memory (VmHWM): editor %.1f MB and %.1f MB (grown hive), bare window %.1f MB; "
                "ratios %.2f and %.2f (target <= 1.2)\n",
                m0 / 1024, m1 / 1024, mb / 1024, m0 / mb, m1 / mb);
    return BenchExit();
}
