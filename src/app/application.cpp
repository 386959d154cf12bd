#include "app/application.h"

#include "app/globalstate.h"
#include "tools/tools.h"
#include "ui/form1.h"
#include "ui/msgboxpresenter.h"
#include "ui/pictures.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// SIGTERM (a session ending) closes the window as Close does: nothing saved, nothing asked.
int g_signalPipe[2] = {-1, -1};
void OnTerminate(int) {
    (void)!::write(g_signalPipe[1], "x", 1);
}
} // namespace

int RunApplication(int& argc, char** argv) {
    InitGlobalState();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvaris-config"));
    QApplication::setFont(WindowFont());
    QApplication::setWindowIcon(AppIcon());
    InstallMsgBoxPresenter();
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
    int code;
    {
        auto form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        code = app.exec();
    }
    ReleaseGlobalState();
    return code;
}
