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
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdio>
#include <vector>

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

// True when a top-level window of the server carries this name.
bool NameShown(Display* dpy, const QByteArray& name) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return false;
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, children[i], netName, 0, 256, False, utf8, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            found = QByteArray(reinterpret_cast<char*>(data), int(items)) == name;
            XFree(data);
        }
    }
    if (children) XFree(children);
    return found;
}

double TimeToCaption(Display* dpy, const QString& program, const QStringList& args,
                     const QProcessEnvironment& env, const QByteArray& caption) {
    TimedStart run(program, args, env);
    double ms = -1;
    while (run.Clock.elapsed() < 20000) {
        if (NameShown(dpy, caption)) {
            ms = run.Ms();
            break;
        }
        QThread::usleep(500);
    }
    run.Process.terminate();
    run.Process.waitForFinished(5000);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--bare") return RunBare(argc, argv);
    const int runs = argc > 1 ? qMax(9, std::atoi(argv[1])) : 9;
    const QString editor = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() +
                                          QStringLiteral("/../src/quelvaris-config");

    QTemporaryDir tmp;
    const QString prefix = tmp.path() + QStringLiteral("/pfx");
    bool realWine = false;
    if (!MakePrefix(prefix, realWine)) return 1;
    const qint64 initial = QFileInfo(prefix + QStringLiteral("/system.reg")).size();

    const QString display = QStringLiteral(":%1").arg(70 + (::getpid() % 20));
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted()) return 1;
    Display* dpy = nullptr;
    for (int i = 0; i < 100 && !dpy; ++i) {
        QThread::msleep(50);
        dpy = XOpenDisplay(display.toLatin1().constData());
    }
    if (!dpy) return 1;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QByteArray stamped = "Quelvaris-Config [040617.1518]";
    std::printf("prefix: %s, system.reg %.1f MB; X server: Xvfb %s; %d alternating runs each\n",
                realWine ? "made by real Wine" : "the demo prefix (Wine is not installed)",
                initial / 1048576.0, qPrintable(display), runs);
    for (const qint64 size : {qint64(0), qint64(32) * 1024 * 1024}) {
        if (size > 0 && !Grow(prefix, size)) return 1;
        const QString self = QString::fromLocal8Bit(argv[0]);
        const auto [e, b] = TimeAlternately(
            runs, [&] { return TimeToCaption(dpy, editor, {}, env, stamped); },
            [&] { return TimeToCaption(dpy, self, {"--bare"}, env, kBareTitle); });
        std::printf(
            "system.reg %5.1f MB: editor to loaded caption %s; bare window %s; ratio %.2f (target <= %.1f)\n",
            QFileInfo(prefix + QStringLiteral("/system.reg")).size() / 1048576.0, e.Text().constData(),
            b.Text().constData(), e.Median() / b.Median(), size > 0 ? 1.3 : 1.2);
    }
    XCloseDisplay(dpy);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return 0;
}
