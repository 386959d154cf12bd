#include "app/application.h"

#include "app/commandline.h"
#include "app/globalstate.h"
#include "app/prefixchoice.h"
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
#include <memory>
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
        const QString line = p.Launcher + u'\t' + p.Prefix + u'\t' +
                             (p.GameHostDir.isEmpty() ? p.GameWinDir : p.GameHostDir) + u'\n';
        std::fputs(line.toLocal8Bit().constData(), stdout);
    }
    return found.isEmpty() ? 1 : 0;
}
} // namespace

std::future<void> PrepareFonts() {
    return std::async(std::launch::async, [] { FcInit(); });
}

int RunApplication(int& argc, char** argv) {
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
    if (command.ListPrefixes) return ListPrefixes();
    if (!command.Prefix.isEmpty())
        qputenv("WINEPREFIX", QFile::encodeName(QFileInfo(command.Prefix).absoluteFilePath()));

    const SearchRoots roots = SearchRoots::FromEnvironment();
    const std::future<void> fonts = PrepareFonts();
    InitGlobalState();
    QApplication app(argc, argv);
    // Qt wants its application object made before other threads use it.
    PrefixSearch search(roots);
    QApplication::setApplicationName(QStringLiteral("quelvaris-config"));
    QApplication::setFont(WindowFont());
    QApplication::setWindowIcon(AppIcon());
    InstallMsgBoxPresenter();
    // The window is built while the search runs; nothing in it depends on the prefix before
    // it is shown.
    auto form = std::make_unique<TForm1>();
    if (!SelectGamePrefix(roots, search)) {
        form.reset();
        ReleaseGlobalState();
        return 0;
    }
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
    // An icon theme may have its own drawing of the icon; looking it up searches the whole
    // theme, so it waits until the window is loaded.
    QTimer::singleShot(1000, form.get(), [window = form.get()] {
        const QIcon themed = ThemeAppIcon();
        if (themed.isNull()) return;
        QApplication::setWindowIcon(themed);
        window->setWindowIcon(themed);
    });
    form->activateWindow();
    const int code = app.exec();
    form.reset();
    ReleaseGlobalState();
    return code;
}
