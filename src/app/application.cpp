#include "application.h"

#include "form1.h"
#include "globalstate.h"
#include "msgboxpresenter.h"
#include "tools.h"

#include <QApplication>
#include <QFont>
#include <memory>

int RunApplication(int& argc, char** argv) {
    InitGlobalState();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvaris-config"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);
    InstallMsgBoxPresenter();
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
