#include "application.h"

#include "msgboxpresenter.h"
#include "tools.h"

#include <QApplication>
#include <QWidget>

int RunApplication(int& argc, char** argv) {
    SetApplicationTitle(QStringLiteral("Quelvaris-Config"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvaris-config"));
    QApplication::setApplicationDisplayName(ApplicationTitle());
    InstallMsgBoxPresenter();
    QWidget window;
    window.setWindowTitle(ApplicationTitle());
    window.resize(540, 408);
    window.show();
    return app.exec();
}
