#pragma once
// Runs the editor's window in a benchmark process until its load has run, then ends.
#include "app/application.h"
#include "app/globalstate.h"
#include "app/prefixchoice.h"
#include "ui/form1.h"
#include "ui/msgboxpresenter.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QTimer>
#include <optional>

// With `search`, the prefix is chosen as the program chooses it without WINEPREFIX.
inline int RunEditorUntilLoaded(int& argc, char** argv, bool search) {
    const SearchRoots roots = SearchRoots::FromEnvironment();
    const std::future<void> fonts = PrepareFonts();
    InitGlobalState();
    QApplication app(argc, argv);
    std::optional<PrefixSearch> found;
    if (search) found.emplace(roots);
    QApplication::setFont(WindowFont());
    InstallMsgBoxPresenter();
    TForm1 form;
    if (found && !SelectGamePrefix(roots, *found)) return 2;
    form.show();
    form.activateWindow();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (form.Activated()) QCoreApplication::quit(); // the load ran inside the activation
    });
    poll.start(0);
    return app.exec();
}
