#pragma once
// Runs the editor's window in a benchmark process until its load has run, then ends.
#include "app/globalstate.h"
#include "app/prefixchoice.h"
#include "ui/form1.h"
#include "ui/msgboxpresenter.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QTimer>

// With `search`, the prefix is chosen as the program chooses it without WINEPREFIX.
inline int RunEditorUntilLoaded(int& argc, char** argv, bool search) {
    InitGlobalState();
    QApplication app(argc, argv);
    QApplication::setFont(WindowFont());
    InstallMsgBoxPresenter();
    if (search && !SelectGamePrefix(SearchRoots::FromEnvironment())) return 2;
    TForm1 form;
    form.show();
    form.activateWindow();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (form.Activated()) QCoreApplication::quit(); // the load ran inside the activation
    });
    poll.start(0);
    return app.exec();
}
