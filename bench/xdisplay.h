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
#include <poll.h>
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

// A window's name (_NET_WM_NAME); empty when it has none or is gone.
QByteArray WindowName(Display* dpy, Window w, Atom netName) {
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    QByteArray name;
    if (XGetWindowProperty(dpy, w, netName, 0, 256, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        name = QByteArray(reinterpret_cast<char*>(data), int(items));
        XFree(data);
    }
    return name;
}

// A window made by the timed program can be gone before a request about it arrives: its
// BadWindow is expected, not a fault.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// What the X server tells about the timed program, from its events alone: top-level windows as
// they are made, their names as they change, and drawing anywhere on the screen (DAMAGE on the
// root window, which covers what its children draw). It asks the server something only in
// answer to an event (a new window's name, taking back reported damage) and sleeps in poll()
// between events, as a player's window manager would: no polling beside the start it times.
class ServerWatch {
public:
    ServerWatch(Display* dpy, QByteArray caption, bool drawing)
        : m_dpy(dpy), m_caption(std::move(caption)), m_netName(XInternAtom(dpy, "_NET_WM_NAME", False)),
          m_oldHandler(XSetErrorHandler(IgnoreXError)) {
        int error = 0;
        if (drawing && XDamageQueryExtension(dpy, &m_damageEvent, &error))
            m_damage = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportNonEmpty);
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
        // Reports from before this start are not this program's. Drawing is reported once
        // until the damage is taken back: an old report is answered, not dropped.
        XSync(dpy, False);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (m_damage && e.type == m_damageEvent + XDamageNotify)
                XDamageSubtract(dpy, m_damage, None, None);
        }
    }
    ~ServerWatch() {
        XSelectInput(m_dpy, DefaultRootWindow(m_dpy), NoEventMask);
        if (m_damage) XDamageDestroy(m_dpy, m_damage);
        XSync(m_dpy, True);
        XSetErrorHandler(m_oldHandler);
    }
    bool DrawingReported() const { return m_damage != 0; }
    // Waits up to `timeoutMs` for the server's next events and takes all that came.
    void Wait(const TimedStart& run, int timeoutMs) {
        if (!XPending(m_dpy)) {
            pollfd fd{ConnectionNumber(m_dpy), POLLIN, 0};
            ::poll(&fd, 1, qMax(0, timeoutMs));
        }
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == CreateNotify) {
                // Its name can be set before the server has the selection: looked up once.
                XSelectInput(m_dpy, e.xcreatewindow.window, PropertyChangeMask);
                Named(run, e.xcreatewindow.window);
            } else if (e.type == PropertyNotify && e.xproperty.state == PropertyNewValue &&
                       e.xproperty.atom == m_netName) {
                Named(run, e.xproperty.window);
            } else if (m_damage && e.type == m_damageEvent + XDamageNotify) {
                LastDrawingMs = run.Ms();
                XDamageSubtract(m_dpy, m_damage, None, None);
            }
        }
    }
    double CaptionMs = -1;     // when the caption was first on the server
    double LastDrawingMs = -1; // the last drawing reported so far

private:
    void Named(const TimedStart& run, Window w) {
        if (CaptionMs < 0 && WindowName(m_dpy, w, m_netName) == m_caption) CaptionMs = run.Ms();
    }
    Display* m_dpy;
    QByteArray m_caption;
    Atom m_netName;
    XErrorHandler m_oldHandler;
    int m_damageEvent = 0;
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
    ServerWatch watch(dpy, caption, paintedMs != nullptr);
    TimedStart run(program, args, env);
    for (;;) {
        const double now = run.Ms();
        if (now >= 20000) break;
        int timeout = int(20000 - now) + 1;
        if (watch.CaptionMs >= 0) {
            if (!paintedMs) break;
            const double quietMs = now - qMax(watch.CaptionMs, watch.LastDrawingMs);
            if (quietMs > 500) break;
            timeout = qMin(timeout, int(500 - quietMs) + 1);
        }
        watch.Wait(run, timeout);
    }
    const double ms = watch.CaptionMs, drawn = watch.LastDrawingMs;
    if (paintedMs) *paintedMs = ms >= 0 && watch.DrawingReported() ? qMax(ms, drawn) : -1;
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
