/*
 * Checks against a private X server whether IsDevEnvRunning recognises the windows of a
 * development environment, and how the program's own window reacts to the answer. initTestCase
 * starts Xvfb and keeps its display name in m_display, on which the later tests depend. They open
 * their own connections, put up windows through Show and close the connection to make those
 * windows vanish again. The last test runs the real editor as a child process on the same server
 * and drives it with xdotool.
 */
#include "needtool.h"
#include "tools/tools.h"
#include "winapi/devenv.h"
#include "windowfixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

class TestDevEnv : public QObject {
    Q_OBJECT
    QProcess m_xvfb;
    // A colon and the number the server chose, such as ":1". Kept as bytes because XOpenDisplay
    // and xcb_connect take char strings.
    QByteArray m_display;

    // A window with the given class and title, as the development environment shows, at the
    // top or below `frames` levels of window-manager frames.
    Window Show(Display* dpy, const char* cls, const char* title, int frames = 0) {
        // With frames = 2 the nesting is root, frame, frame, window. Each frame is mapped as well,
        // since a window is viewable only if its ancestors are mapped.
        Window parent = DefaultRootWindow(dpy);
        for (int i = 0; i < frames; ++i) {
            parent = XCreateSimpleWindow(dpy, parent, 0, 0, 60, 60, 0, 0, 0);
            XMapWindow(dpy, parent);
        }
        const Window w = XCreateSimpleWindow(dpy, parent, 0, 0, 50, 50, 0, 0, 0);
        // The struct wants non-const pointers, but XSetClassHint just reads the strings to store
        // the property. The first name is the same for every window; the second is what the rows
        // vary.
        XClassHint hint{const_cast<char*>("bds"), const_cast<char*>(cls)};
        XSetClassHint(dpy, w, &hint);
        XStoreName(dpy, w, title);
        XMapWindow(dpy, w);
        // Xlib buffers requests. Without this round trip another connection could search the tree
        // before the server has created the window.
        XSync(dpy, False);
        return w;
    }

private slots:
    void initTestCase() {
        QV_NEED_TOOL(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb");
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child before Xvfb is executed and puts the pipe's write end on descriptor 3,
        // the one that -displayfd names below.
        m_xvfb.setChildProcessModifier([fds] { ::dup2(fds[1], 3); });
        // With -displayfd the server picks a free display number itself and writes it to the pipe,
        // so it cannot collide with a server already running. -noreset keeps it from resetting
        // when its last client leaves, as happens between tests.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {"-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        // The parent then closes its copy of the write end: if Xvfb died before writing, read
        // would otherwise wait forever instead of seeing the end of the pipe.
        QVERIFY(m_xvfb.waitForStarted());
        ::close(fds[1]);
        // Zero-filled and read one byte short, so the text stays terminated. An answer of "7\n"
        // becomes ":7".
        char buf[16] = {};
        const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        QVERIFY(n > 0);
        m_display = ":" + QByteArray(buf).trimmed();
    }
    void cleanupTestCase() {
        m_xvfb.kill();
        m_xvfb.waitForFinished();
    }

    // Neither an empty name nor a display without a server may count as a running development
    // environment.
    void noDisplay() {
        QVERIFY(!IsDevEnvRunning(QByteArray()));
        QVERIFY(!IsDevEnvRunning(QByteArray(":999")));
    }

    // The load shows the two raw speed fields exactly while such a window is open.
    void speedFieldsFollow() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        InitGlobalState();
        MsgBoxSeam::StartRecording();
        Display* dpy = XOpenDisplay(m_display.constData());
        QVERIFY(dpy);
        // Must be open before OpenWindow, whose load looks for it.
        Show(dpy, "TAlignPalette", "Ausrichtung");
        auto form = OpenWindow(m_display);
        QVERIFY(!form->cb_GameSpeed->isHidden());
        QVERIFY(!form->edAnSpd->isHidden());
        QCOMPARE(form->cb_GameSpeed->text(), QStringLiteral("1."));
        // Closing the connection destroys the palette, so the reload below finds no such window.
        XCloseDisplay(dpy);
        // Queued ahead because the click is a plain call that runs to its end, question included,
        // before the next line.
        MsgBoxSeam::QueueAnswer(IdYes);
        form->btReloadClick();
        QVERIFY(form->cb_GameSpeed->isHidden());
        QVERIFY(form->edAnSpd->isHidden());
        QCOMPARE(form->edAnSpd->text(), QStringLiteral("0.8")); // texts kept while hidden
        MsgBoxSeam::StopRecording();
    }

    void windows_data() {
        QTest::addColumn<QByteArray>("cls");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("found");
        // An empty class tells windows() to create nothing at all.
        QTest::newRow("none") << QByteArray() << QByteArray() << 0 << false;
        QTest::newRow("align palette")
            << QByteArray("TAlignPalette") << QByteArray("Ausrichtung") << 0 << true;
        QTest::newRow("property inspector")
            << QByteArray("TPropertyInspector") << QByteArray("Objektinspektor") << 0 << true;
        QTest::newRow("app builder") << QByteArray("TAppBuilder") << QByteArray("x") << 0 << true;
        // For this class the title decides: the same class with the program's own title must not
        // count, as the next row shows.
        QTest::newRow("application titled")
            << QByteArray("TApplication") << kDevEnvProductTitle.toUtf8() << 0 << true;
        QTest::newRow("our own application")
            << QByteArray("TApplication") << QByteArray("Quelvaris-Config") << 0 << false;
        QTest::newRow("other class") << QByteArray("XTerm") << QByteArray("TAlignPalette") << 0 << false;
        // These rows fix how deep the search goes: a window below one or two frames is found, one
        // below three is not.
        QTest::newRow("in a frame") << QByteArray("TAppBuilder") << QByteArray("x") << 1 << true;
        QTest::newRow("titled, in two frames")
            << QByteArray("TApplication") << kDevEnvProductTitle.toUtf8() << 2 << true;
        QTest::newRow("in three frames") << QByteArray("TAppBuilder") << QByteArray("x") << 3 << false;
    }
    void windows() {
        QFETCH(QByteArray, cls);
        QFETCH(QByteArray, title);
        QFETCH(int, frames);
        QFETCH(bool, found);
        Display* dpy = XOpenDisplay(m_display.constData());
        QVERIFY(dpy);
        if (!cls.isEmpty()) Show(dpy, cls.constData(), title.constData(), frames);
        QCOMPARE(IsDevEnvRunning(m_display), found);
        // Over a connection that is already open, as the window's own.
        xcb_connection_t* own = xcb_connect(m_display.constData(), nullptr);
        QCOMPARE(IsDevEnvRunning(own), found);
        XCloseDisplay(dpy); // its windows go with it
        // The same connection must notice that the window has gone, so a positive answer may not
        // be remembered.
        QVERIFY(!IsDevEnvRunning(own));
        xcb_disconnect(own);
        QVERIFY(!IsDevEnvRunning(m_display));
    }

    // The program itself on the X server, driven by real key presses: Tab to "Speichern", then
    // Return saves.
    void returnSavesWithRealKeys() {
        QV_NEED_TOOL(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
        QTemporaryDir dir;
        QVERIFY(WriteDemoPrefix(dir.path()));
        const QString options = dir.path() + QStringLiteral("/drive_c/Games/Quelvaris/Quelvaris.ini");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The editor inherits the environment except for the display, which is the private one,
        // and two variables that could choose another platform plugin or name another prefix than
        // --prefix does.
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WINEPREFIX"));
        // In the sanitizer build: libxkbcommon-x11 (a system library, at Qt's X connection)
        // reads past a string that strict string checks would report.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS"))
                           .replace(QStringLiteral("strict_string_checks=1"),
                                    QStringLiteral("strict_string_checks=0")));
        // Runs one command and returns its trimmed output. The limit of 30 seconds matters for
        // --sync, which waits for a window; a failed run yields an empty string.
        auto xdotool = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("xdotool"), args);
            p.waitForFinished(30000);
            return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        };
        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(QV_EDITOR), {"--prefix", dir.path()});
        QVERIFY(editor.waitForStarted());
        // The search prints one window id per line; the first is used.
        const QString window =
            xdotool({"search", "--sync", "--name", "^Quelvaris-Config \\["}).section(u'\n', 0, 0);
        QVERIFY(!window.isEmpty());
        // Behind the loaded window, the file changes; a save writes the window's value back.
        QByteArray text = TestPrefix::read(options);
        QVERIFY(text.contains("MainMenu=1"));
        TestPrefix::write(options, text.replace("MainMenu=1", "MainMenu=0"));
        // Sets the input focus directly, as no window manager runs on this server to do it.
        xdotool({"windowfocus", "--sync", window});
        QStringList keys{"key", "--delay", "20"};
        // The count depends on the tab order: a control added or removed before the button changes
        // it.
        for (int i = 0; i < 16; ++i) // from the first control through the page to "Speichern"
            keys << QStringLiteral("Tab");
        xdotool(keys);
        xdotool({"key", "Return"});
        // The editor saves in its own time, so the file is polled for at most 100 × 50 ms, about 5
        // seconds. The check that counts follows once the editor has ended.
        for (int i = 0; i < 100 && !TestPrefix::read(options).contains("MainMenu=1"); ++i)
            QTest::qWait(50);
        editor.terminate();
        QVERIFY(editor.waitForFinished(10000));
        QVERIFY(TestPrefix::read(options).contains("MainMenu=1"));
    }
};

// Sets up a GUI application, which the widgets behind OpenWindow need.
QTEST_MAIN(TestDevEnv)
#include "test_devenv.moc"
