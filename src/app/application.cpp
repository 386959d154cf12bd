#include "app/application.h"

#include "app/commandline.h"
#include "app/globalstate.h"
#include "app/logging.h"
#include "app/prefixchoice.h"
#include "platform/logging.h"
#include "platform/wineprefix.h"
#include "tools/tools.h"
#include "ui/form1.h"
#include "ui/msgboxpresenter.h"
#include "ui/pictures.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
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
                             EscapeListField(p.GameHostDir.isEmpty() ? p.GameWinDir : p.GameHostDir) + u'\n';
        std::fputs(line.toLocal8Bit().constData(), stdout);
    }
    return found.isEmpty() ? 1 : 0;
}

// Reads fontconfig's configuration files and caches on a thread of its own while the
// application object connects to the display, instead of when the window's first text is
// measured. Qt calls FcInit() again later, perhaps while this one still runs: fontconfig
// installs its configuration with an atomic compare-and-swap, so the later call either finds
// it done or builds one of its own and drops it; both are safe, only the time saved differs.
std::future<void> PrepareFonts() {
    return std::async(std::launch::async, [] { FcInit(); });
}
} // namespace

int RunApplication(int& argc, char** argv, const StartOptions& options) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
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
    if (command.ListPrefixes) return ListPrefixes();

    // What the start takes from the environment is read here, before any thread starts; the
    // threads get it as values. (A save reads the state, home and temporary folders again.)
    const SearchRoots roots = SearchRoots::FromEnvironment();
    const QByteArray display = qgetenv("DISPLAY");
    const QString given = !command.Prefix.isEmpty() ? QFileInfo(command.Prefix).absoluteFilePath()
                                                    : qEnvironmentVariable("WINEPREFIX");
    // Qt's X connection takes a start-up notification's id out of the environment; fontconfig
    // reads the environment too, so then its thread waits until the application object exists.
    const bool environmentFinal = qEnvironmentVariableIsEmpty("DESKTOP_STARTUP_ID");
    std::future<void> fonts;
    if (environmentFinal) fonts = PrepareFonts();
    InitGlobalState();
    QApplication app(argc, argv);
    if (!environmentFinal) fonts = PrepareFonts();
    InstallQtGermanTexts();
    // Qt wants its application object made before other threads use it.
    std::optional<PrefixSearch> search;
    if (given.isEmpty()) search.emplace(roots);
    QApplication::setApplicationName(QStringLiteral("quelvaris-config"));
    QApplication::setFont(WindowFont());
    PrepareWindowPictures();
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
    qCInfo(lcApp).noquote() << "prefix:" << WinePrefix() << (search ? "(searched)" : "(given)");
    // The first load's look for the development environment, started once the chooser is
    // gone so that it sees the desktop as it is at the load.
    form->StartDevEnvCheck(display);
    std::unique_ptr<QSocketNotifier> terminate;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        terminate = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, &app, [] {
            char c;
            (void)!::read(g_signalPipe[0], &c, 1);
            QApplication::closeAllWindows();
            QCoreApplication::exit(0);
        });
        std::signal(SIGTERM, OnTerminate);
    }
    form->show();
    // The icon's sizes above 32 px, or an icon theme's own icon (looking for one reads the
    // theme's folders), wait a second after the show, by when the load has normally run.
    QTimer::singleShot(1000, form.get(), [window = form.get()] {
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
