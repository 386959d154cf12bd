// Start-up as a player sees it: on a real X server (Xvfb, started here), from process start
// until the loaded window's stamped caption is on the server, on a prefix made by real Wine
// (the demo prefix when Wine is missing), with system.reg as Wine made it and grown to 32 MB;
// against a bare Qt window of the same size showing one label in the editor's font, whose
// caption is stamped at the same moment: its first activation.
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
    const int runs = Rounds(argc > 1 ? qMax(15, std::atoi(argv[1])) : 15);
    const QString editor = BuiltEditor(argc, argv);

    QTemporaryDir tmp;
    const QString prefix = tmp.path() + QStringLiteral("/pfx");
    bool realWine = false;
    if (!MakePrefix(prefix, realWine)) return 1;
    const qint64 initial = QFileInfo(prefix + QStringLiteral("/system.reg")).size();

    XvfbServer xvfb(70);
    Display* dpy = xvfb.Open();
    if (!dpy) return 1;
    const QString display = xvfb.Name();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QByteArray stamped = "Quelvaris-Config [040617.1518]";
    std::printf("prefix: %s, system.reg %.1f MB; X server: Xvfb %s; %d alternating runs each\n",
                realWine ? "made by real Wine" : "the demo prefix (Wine is not installed)",
                initial / 1048576.0, qPrintable(display), runs);
    std::vector<double> medians;
    for (const qint64 size : {qint64(0), qint64(SmokeRun() ? 4 : 32) * 1024 * 1024}) {
        if (size > 0 && !Grow(prefix, size)) return 1;
        const QString self = QString::fromLocal8Bit(argv[0]);
        const auto [e, b] = TimeAlternately(
            runs, [&] { return TimeToCaption(dpy, editor, {}, env, stamped); },
            [&] { return TimeToCaption(dpy, self, {"--bare"}, env, kBareTitle); });
        std::printf(
            "system.reg %5.1f MB: editor to loaded caption %s; bare window %s; ratio %.2f (target <= 1.1)\n",
            QFileInfo(prefix + QStringLiteral("/system.reg")).size() / 1048576.0, e.Text().constData(),
            b.Text().constData(), e.Median() / b.Median());
        medians.push_back(e.Median());
        // Peak memory, 1.5 s after the caption (the icon's large sizes come a second after the
        // show): a few runs each, the medians.
        std::vector<double> editorKb, bareKb;
        for (int i = 0; i < qMax(1, Rounds(3)); ++i) {
            qint64 kb = -1;
            TimeToCaption(dpy, editor, {}, env, stamped, &kb);
            editorKb.push_back(double(kb));
            TimeToCaption(dpy, self, {"--bare"}, env, kBareTitle, &kb);
            bareKb.push_back(double(kb));
        }
        const double em = Timings::Of(editorKb).Median(), bm = Timings::Of(bareKb).Median();
        std::printf(
            "    peak memory (VmHWM): editor %.1f MB, bare window %.1f MB; ratio %.2f (target <= 1.2)\n",
            em / 1024, bm / 1024, em / bm);
    }
    if (medians.size() == 2)
        std::printf("32 MB against 1.6 MB: %+.1f %% (target within 3 %%)\n",
                    (medians[1] / medians[0] - 1) * 100);
    return BenchExit();
}
