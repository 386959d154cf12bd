#include "app/application.h"

#include "app/commandline.h"
#include "app/globalstate.h"
#include "app/logging.h"
#include "app/prefixchoice.h"
#include "os/filename.h"
#include "os/logging.h"
#include "tools/tools.h"
#include "ui/form1.h"
#include "ui/msgboxpresenter.h"
#include "ui/pictures.h"
#include "ui/widgets.h"
#include "winapi/wineprefix.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <future>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// SIGTERM (a session ending) closes the window as Close does: nothing saved, nothing asked.
int g_signalPipe[2] = {-1, -1};
void OnTerminate(int) {
    (void)!::write(g_signalPipe[1], "x", 1);
}

int ListPrefixes() {
    const QList<GamePrefix> found = FindGamePrefixes(SearchRoots::FromEnvironment());
    for (const GamePrefix& p : found) {
        const QString line = EscapeListField(p.Launcher) + u'\t' + EscapeListField(p.Prefix) + u'\t' +
                             EscapeListField(p.GameHostDir.isEmpty() ? p.GameWinDir : p.GameHostDir) +
                             (p.WriteProtected ? QStringLiteral("\twrite-protected\n") : QStringLiteral("\n"));
        std::fputs(line.toLocal8Bit().constData(), stdout);
    }
    return found.isEmpty() ? 1 : 0;
}

// The start-up thread. It reads fontconfig's configuration files and caches while the
// application object connects to the display, instead of when the window's first text is
// measured. Qt calls FcInit() again later, perhaps while this one still runs: fontconfig
// installs its configuration with an atomic compare-and-swap, so the later call either finds
// it done or builds one of its own and drops it; both are safe, only the time saved differs.
// Once the application object exists, the thread draws the window's pictures while the
// window is built: one thread for both, as each thread started then delays the window.
class StartupThread {
public:
    void Start() {
        m_done = std::async(std::launch::async, [ready = m_appReady.get_future()]() mutable {
            FcInit();
            try {
                ready.get();
            } catch (const std::future_error&) {
                return; // the start ended without an application object
            }
            DrawWindowPictures();
        });
    }
    void ApplicationReady() { m_appReady.set_value(); }
    void Finish() {
        if (m_done.valid()) m_done.wait();
    }

private:
    // In this order, so that a promise never kept is broken before the thread is waited for.
    std::future<void> m_done;
    std::promise<void> m_appReady;
};
} // namespace

int RunApplication(int& argc, char** argv, const StartOptions& options) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DecodeFileName(argv[i]); // a folder's name need not be UTF-8
    const CommandLine command = ParseCommandLine(arguments);
    if (!command.Error.isEmpty()) {
        std::fprintf(stderr, "%s\n", command.Error.toLocal8Bit().constData());
        return 1;
    }
    if (command.Help) {
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (command.Version) {
        std::printf("quelvaris-config %s\n", ProgramVersion().toLocal8Bit().constData());
        return 0;
    }
    if (command.Verbose) EnableVerboseLogging();
    qCInfo(lcApp).noquote() << "quelvaris-config" << ProgramVersion() << "with Qt" << qVersion();
    if (command.ListPrefixes) return ListPrefixes();

    // What the start takes from the environment is read here, before any thread starts; the
    // threads get it as values. (A save reads the state, home and temporary folders again.)
    const SearchRoots roots = SearchRoots::FromEnvironment();
    const QByteArray display = qgetenv("DISPLAY");
    const QString given =
        !command.Prefix.isEmpty()
            ? QDir::cleanPath(command.Prefix.startsWith(u'/') ? command.Prefix
                                                              : QDir::currentPath() + u'/' + command.Prefix)
            : qEnvironmentVariable("WINEPREFIX");
    // Qt's X connection takes a start-up notification's id out of the environment; fontconfig
    // reads the environment too, so then its thread waits until the application object exists.
    const bool environmentFinal = qEnvironmentVariableIsEmpty("DESKTOP_STARTUP_ID");
    StartupThread startup;
    if (environmentFinal) startup.Start();
    InitGlobalState();
    QApplication app(argc, argv);
    startup.ApplicationReady();
    qCInfo(lcApp).noquote() << "Qt platform" << QGuiApplication::platformName();
    if (!environmentFinal) startup.Start();
    // The thread paints with the application's font: it ends before the application does.
    const auto finishStartup = qScopeGuard([&startup] { startup.Finish(); });
    InstallQtGermanTexts();
    // Qt wants its application object made before other threads use it.
    std::optional<PrefixSearch> search;
    if (given.isEmpty()) search.emplace(roots);
    QApplication::setApplicationName(QStringLiteral("quelvaris-config"));
    QApplication::setFont(WindowFont());
    InstallMsgBoxPresenter();
    // The window is built while the search runs; nothing in it depends on the prefix before
    // it is shown.
    auto form = std::make_unique<TForm1>();
    QApplication::setWindowIcon(AppIcon()); // drawn while the window was built
    const std::optional<QString> prefix = search ? ChooseGamePrefix(roots, *search) : given;
    if (!prefix) {
        form.reset();
        ReleaseGlobalState();
        return 0;
    }
    SetWinePrefix(*prefix);
    qCInfo(lcApp).noquote() << "prefix:" << ReadableFileName(WinePrefix())
                            << (search                      ? "(searched, see above)"
                                : !command.Prefix.isEmpty() ? "(given by --prefix)"
                                                            : "(given by WINEPREFIX)");
    // The first load looks for the development environment on the desktop as it is then.
    form->LookForDevEnvOn(display);
    // A SIGTERM waits in the socket until the window watches it: from the end of the first
    // load, or a second after the show at the latest, out of the way of the window's start.
    std::unique_ptr<QSocketNotifier> terminate;
    const bool terminateCaught = ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0;
    if (terminateCaught) std::signal(SIGTERM, OnTerminate);
    auto watchTerminate = [&terminate, terminateCaught] {
        if (!terminateCaught || terminate) return;
        terminate = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, qApp, [] {
            char c;
            (void)!::read(g_signalPipe[0], &c, 1);
            QApplication::closeAllWindows();
            QCoreApplication::exit(0);
        });
    };
    QObject::connect(form.get(), &TForm1::FirstLoadDone, &app, watchTerminate, Qt::SingleShotConnection);
    form->show();
    // The icon's sizes above 32 px, or an icon theme's own icon (looking for one reads the
    // theme's folders), wait a second after the show, by when the load has normally run.
    QTimer::singleShot(1000, form.get(), [window = form.get(), &watchTerminate] {
        watchTerminate();
        const QIcon themed = ThemeAppIcon();
        const QIcon icon = themed.isNull() ? WindowAppIcon() : themed;
        QApplication::setWindowIcon(icon);
        window->setWindowIcon(icon);
        QGuiApplication::sync(); // nothing else may send the X server a request for a while
    });
    form->activateWindow();
    if (options.QuitWhenLoaded)
        QObject::connect(form.get(), &TForm1::FirstLoadDone, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
    const int code = app.exec();
    form.reset();
    ReleaseGlobalState();
    return code;
}
