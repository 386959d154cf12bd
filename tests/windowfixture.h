#pragma once
// The real window on a real prefix, for tests.
#include "app/globalstate.h"
#include "demoprefix.h"
#include "testprefix.h"
#include "tools/msgboxseam.h"
#include "ui/form1.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QTest>
#include <memory>

// Fresh global state, and message boxes answered by the test (see MsgBoxSeam).
inline void StartWindowTest() {
    InstallQtGermanTexts(); // as the program does at start
    InitGlobalState();
    MsgBoxSeam::StartRecording();
}

// The installation folder of the demo game inside a test prefix.
inline QString GameDir(const TestPrefix& p) {
    return p.host(QStringLiteral("Games/Quelvaris"));
}

// Opens the window and lets its first activation run the load sequence; with a display, the
// load looks there for the development environment, as the program's start has it do.
inline std::unique_ptr<TForm1> OpenWindow(const QByteArray& display = QByteArray()) {
    auto form = std::make_unique<TForm1>();
    if (!display.isEmpty()) form->LookForDevEnvOn(display);
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    for (int i = 0; i < 50 && !form->Activated(); ++i)
        QTest::qWait(10);
    return form;
}

inline QStringList Items(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

inline QStringList Items(const QListWidget* l) {
    QStringList items;
    for (int i = 0; i < l->count(); ++i)
        items << l->item(i)->text();
    return items;
}

inline QStringList TabTexts(const QTabWidget* pc) {
    QStringList tabs;
    for (int i = 0; i < pc->count(); ++i)
        if (pc->isTabVisible(i)) tabs << pc->tabText(i);
    return tabs;
}
