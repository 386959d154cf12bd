#pragma once
// A private X server (Xvfb) for the start-up benchmarks, and the moment a window with a given
// caption appears on it.
#include "timings.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <optional>
#include <unistd.h>

// The editor a start-up benchmark times: the one given second on its command line, else the
// one built beside it.
inline QString BuiltEditor(int argc, char** argv) {
    return argc > 2 ? QString::fromLocal8Bit(argv[2])
                    : QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() +
                          QStringLiteral("/../src/quelvaris-config");
}

class XvfbServer {
public:
    // Display numbers from `base` on, one per process id, so that benchmarks run side by side.
    explicit XvfbServer(int base) : m_name(QStringLiteral(":%1").arg(base + (::getpid() % 20))) {}
    ~XvfbServer() {
        if (m_dpy) XCloseDisplay(m_dpy);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString Name() const { return m_name; }
    // Starts the server and connects to it; null when that fails.
    Display* Open() {
        m_server.start(QStringLiteral("Xvfb"), {m_name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted()) return nullptr;
        for (int i = 0; i < 100 && !m_dpy; ++i) {
            QThread::msleep(50);
            m_dpy = XOpenDisplay(m_name.toLatin1().constData());
        }
        return m_dpy;
    }

private:
    QString m_name;
    QProcess m_server;
    Display* m_dpy = nullptr;
};

namespace {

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

// Drawing anywhere on the screen, as the X server reports it (DAMAGE on the root window, which
// covers what its children draw).
class ScreenDrawing {
public:
    explicit ScreenDrawing(Display* dpy) : m_dpy(dpy) {
        int error = 0;
        if (XDamageQueryExtension(dpy, &m_event, &error))
            m_damage = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportNonEmpty);
        Drawn();
    }
    ~ScreenDrawing() {
        if (m_damage) XDamageDestroy(m_dpy, m_damage);
        XSync(m_dpy, True);
    }
    bool Valid() const { return m_damage != 0; }
    // Takes the reports that came since the last call: whether one told of drawing.
    bool Drawn() {
        bool drawn = false;
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            drawn = drawn || e.type == m_event + XDamageNotify;
        }
        if (drawn) XDamageSubtract(m_dpy, m_damage, None, None);
        return drawn;
    }

private:
    Display* m_dpy;
    int m_event = 0;
    Damage m_damage = 0;
};

// A process's peak resident memory so far (VmHWM), in KiB; -1 when it cannot be read.
qint64 PeakKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The milliseconds from a program's start until the caption is on the X server. With
// `paintedMs`, also until its window is drawn as the player sees it once started: the last
// drawing on the screen before it stays unchanged for half a second, or the caption if that came
// later. With `peakKb`, the program then runs on for `settleMs` (what it does after the load
// counts) and its peak resident memory is taken.
double TimeToCaption(Display* dpy, const QString& program, const QStringList& args,
                     const QProcessEnvironment& env, const QByteArray& caption, qint64* peakKb = nullptr,
                     int settleMs = 1500, double* paintedMs = nullptr) {
    std::optional<ScreenDrawing> drawing;
    if (paintedMs) drawing.emplace(dpy);
    TimedStart run(program, args, env);
    double ms = -1, drawn = -1;
    while (run.Clock.elapsed() < 20000) {
        if (drawing && drawing->Drawn()) drawn = run.Ms();
        if (ms < 0 && NameShown(dpy, caption)) {
            ms = run.Ms();
            if (!drawing) break;
        }
        if (ms >= 0 && run.Ms() - qMax(ms, drawn) > 500) break;
        QThread::usleep(500);
    }
    if (paintedMs) *paintedMs = ms >= 0 && drawing->Valid() ? qMax(ms, drawn) : -1;
    if (peakKb && ms >= 0) {
        QThread::msleep(settleMs);
        *peakKb = PeakKb(run.Process.processId());
    }
    run.Process.terminate();
    run.Process.waitForFinished(5000);
    if (ms < 0) {
        ++FailedMeasurements();
        std::fprintf(stderr, "%s never showed the caption %s\n", qPrintable(program), caption.constData());
    } else if (paintedMs && *paintedMs < 0) {
        ++FailedMeasurements();
        std::fprintf(stderr, "the X server reports no drawing (DAMAGE)\n");
    }
    return ms;
}

} // namespace
