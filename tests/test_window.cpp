#include "hivefixture.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "windowfixture.h"

#include "ui/pictures.h"

#include <QAccessible>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { StartWindowTest(); }

    // What a screen reader says of each control: its German label, a picture button's hint or
    // the dialog it opens, a list's label.
    void accessibleNames_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const std::pair<const char*, const char*> rows[] = {
            {"edDir", "Pfad:"},
            {"sbDir", "Spielordner ändern"},
            {"sbInfo", "Info"},
            {"cbLang", "Sprache:"},
            {"cb_Resolution", "Auflösung:"},
            {"sbMissionEditHelp", "Hilfe zu MissionEdit"},
            {"tb_GameSpeed", "GameSpeed"},
            {"bt_MenuAnimationSpeedFactor", "Menü-Animation"},
            {"cb_Profil", "Profil (gewählt):"},
            {"lb_Profil", "Profil:"},
            {"cb_LastMission", "Erfüllte Mission:"},
            {"sbAllMissions", "Alle erfüllt"},
            {"lb", "Bereich:"},
            {"lbKeys", "Tasten:"},
            {"m_Plan", "Planung"},
        };
        for (const auto& [control, name] : rows)
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(name);
    }
    void accessibleNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        TForm1 form;
        QWidget* widget = form.findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
    void cleanup() { MsgBoxSeam::StopRecording(); }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        auto row = [](const char* name, const char* kind, const char* parent, QRect place,
                      const QString& text = {}, const QString& tip = {}) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(parent) << place << text
                                << QString(tip).replace(u'\r', u'\n');
        };
        row("edDir", "QLineEdit", "Form1", {72, 8, 429, 21});
        row("sbDir", "TSpeedButton", "Form1", {501, 8, 23, 21});
        row("pc", "QTabWidget", "Form1", {16, 40, 509, 329});
        row("btQuelStd", "QPushButton", "Form1", {16, 376, 75, 25}, "Standard",
            "Setzt alles auf die Standard-Werte zurück");
        row("btReload", "QPushButton", "Form1", {96, 376, 75, 25}, "Reload",
            "Erneutes Einlesen der Einstellungen");
        row("btCreateReg", "QPushButton", "Form1", {176, 376, 97, 25}, "Struktur anlegen",
            "Erzeugt in der Registry die Einträge - Praktisch, wenn die \rInstallation auf eine fest "
            "eingebaute Platte "
            "erfolgte und der Aufruf \rvon verschiedenen Wechselplatten.\r...oder wenn es einfach nur "
            "kopiert wurde ;)");
        row("sbInfo", "TSpeedButton", "Form1", {304, 373, 31, 29});
        row("btOk", "QPushButton", "Form1", {371, 376, 75, 25}, "Speichern");
        row("btCancel", "QPushButton", "Form1", {451, 376, 75, 25}, "Schließen");
        row("cbLang", "QComboBox", "ts_Quelvaris", {64, 8, 113, 21});
        row("cb_Resolution", "QComboBox", "ts_Quelvaris", {312, 8, 105, 21});
        row("cb_MainMenu", "TCheckBox", "ts_Quelvaris", {16, 48, 81, 17}, "Hauptmenü",
            "(Standard = Aktiviert)");
        row("cb_StartSplash", "TCheckBox", "ts_Quelvaris", {16, 80, 97, 17}, "Intro anzeigen",
            "Wenn aktiviert, werden die Einleitungs-Videos angezeigt\r(Standard = Aktiviert)");
        row("cb_MissionEdit", "TCheckBox", "ts_Quelvaris", {16, 112, 97, 17}, "Missions-Editor",
            "Öffnet Quelvaris mit dem Dialog \"Datei öffnen\" und lädt eine Mission \rzum "
            "bearbeiten...\rVORSICHT MIT "
            "DIESER OPTION!!\r(Standard = deaktiviert)");
        row("sbMissionEditHelp", "TSpeedButton", "ts_Quelvaris", {117, 110, 23, 22});
        row("cb_CameraRestriction", "TCheckBox", "ts_Quelvaris", {16, 144, 137, 17}, "Zoom-Einschränkung",
            "(Standard = Aktiviert)");
        row("cb_ControlFpEnable", "TCheckBox", "ts_Quelvaris", {16, 176, 129, 17}, "ControlFp einschalten",
            "(Standard = deaktiviert)");
        row("cb_SightMapEnable", "TCheckBox", "ts_Quelvaris", {16, 208, 129, 17}, "SightMap einschalten",
            "(Standard = deaktiviert)");
        row("cb_FullScreen", "TCheckBox", "ts_Quelvaris", {16, 240, 73, 17}, "FullScreen",
            "(Standard = Aktiviert)");
        row("cb_EnableReplay", "TCheckBox", "ts_Quelvaris", {16, 272, 145, 17}, "Wiederholung einschalten",
            "Menüpunkt \"Wiederholung\"\r(Standard = Aktiviert)");
        row("cb_GameSpeed", "QLineEdit", "ts_Quelvaris", {224, 80, 57, 21});
        row("pnl_GameSpeed", "QFrame", "ts_Quelvaris", {312, 56, 57, 57});
        row("tb_GameSpeed", "QSlider", "pnl_GameSpeed", {1, 2, 24, 52});
        row("edAnSpd", "QLineEdit", "ts_Quelvaris", {224, 141, 49, 21});
        row("pnl_MenuAnimation", "QFrame", "ts_Quelvaris", {312, 128, 148, 42});
        row("bt_MenuAnimationSpeedFactor", "QSlider", "pnl_MenuAnimation", {2, 2, 143, 25});
        row("cb_Profil", "QComboBox", "ts_Mission", {8, 32, 185, 21}, {}, "Voreingestellt beim Start");
        row("Bevel1", "QFrame", "ts_Mission", {4, 64, 193, 199});
        row("lb_Profil", "TListBox", "ts_Mission", {8, 88, 185, 113});
        row("cb_LastMission", "QComboBox", "ts_Mission", {8, 232, 161, 21});
        row("sbAllMissions", "TSpeedButton", "ts_Mission", {168, 232, 23, 22}, {}, "Alle erfüllt");
        row("lb", "TListBox", "ts_Control", {8, 24, 145, 268});
        row("lbKeys", "TListBox", "ts_Control", {168, 24, 317, 268});
        row("m_MissionEditHelp", "QPlainTextEdit", "ts_MissionEditHelp", {8, 8, 477, 284});
        row("m_Plan", "QPlainTextEdit", "ts_Plan", {8, 8, 481, 289});
        // Labels: place (they may grow to their text), text.
        row("Label1", "QLabel", "Form1", {16, 12, 25, 13}, "Pfad:");
        row("Label2", "QLabel", "ts_Quelvaris", {16, 12, 43, 13}, "Sprache:");
        row("Label15", "QLabel", "ts_Quelvaris", {224, 12, 50, 13}, "Auflösung:");
        row("Label3", "QLabel", "ts_Quelvaris", {224, 64, 62, 13}, "GameSpeed:");
        row("Label4", "QLabel", "pnl_GameSpeed", {25, 5, 30, 13}, "50%");
        row("Label5", "QLabel", "pnl_GameSpeed", {25, 21, 30, 13}, "100%");
        row("Label6", "QLabel", "pnl_GameSpeed", {25, 37, 30, 13}, "200%");
        row("Label7", "QLabel", "ts_Quelvaris", {224, 128, 79, 13}, "Menü-Animation:");
        row("Label8", "QLabel", "pnl_MenuAnimation", {7, 26, 45, 13}, "Langsam");
        row("Label9", "QLabel", "pnl_MenuAnimation", {106, 26, 40, 13}, "Schnell");
        row("Label10", "QLabel", "ts_Mission", {8, 12, 72, 13}, "Profil (gewählt):");
        row("Label13", "QLabel", "ts_Mission", {8, 72, 26, 13}, "Profil:");
        row("Label14", "QLabel", "ts_Mission", {8, 216, 73, 13}, "Erfüllte Mission:");
        row("Label11", "QLabel", "ts_Control", {8, 8, 39, 13}, "Bereich:");
        row("Label12", "QLabel", "ts_Control", {168, 8, 36, 13}, "Tasten:");
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        TForm1 form;
        QWidget* w = form.findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        if (kind == QStringLiteral("QLabel") || kind == QStringLiteral("TCheckBox")) {
            QCOMPARE(w->pos(), place.topLeft());
            QVERIFY(w->width() >= place.width());
            QVERIFY(w->width() >= w->sizeHint().width()); // nothing cut off
        } else {
            QCOMPARE(w->geometry(), place);
        }
        QString shown;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w)) QCOMPARE(shown, text);
        QCOMPARE(w->toolTip(), tip);
        QCOMPARE(w->font().pointSize(), 8);
    }

    void windowAndPages() {
        TForm1 form;
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quelvaris-Config"));
        QCOMPARE(form.size(), QSize(540, 408));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!form.windowIcon().isNull());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QStringList all;
        for (int i = 0; i < form.pc->count(); ++i)
            all << form.pc->widget(i)->objectName() + u'=' + form.pc->tabText(i);
        QCOMPARE(all, (QStringList{"ts_Quelvaris=Allgemein", "ts_Mission=Profile und Missionen",
                                   "ts_Control=Steuerung (nur Info)", "ts_MissionEditHelp=MissionEditHelp",
                                   "ts_Plan=Planung"}));
        QCOMPARE(TabTexts(form.pc),
                 (QStringList{"Allgemein", "Profile und Missionen", "Steuerung (nur Info)", "Planung"}));
        QCOMPARE(form.pc->currentWidget(), form.ts_Quelvaris);
        QCOMPARE(form.m_MissionEditHelp->toPlainText().split(u'\n').size(), 23);
        QCOMPARE(form.m_MissionEditHelp->toPlainText().split(u'\n')[8],
                 QStringLiteral("Shift+D\t= entfernt mark. Objekt OHNE Nachfrage"));
        const QStringList plan = form.m_Plan->toPlainText().split(u'\n');
        QCOMPARE(plan.size(), 7);
        QCOMPARE(plan[1], QStringLiteral("*****************"));
        QCOMPARE(plan[6],
                 QStringLiteral("- Fixes ??? (gibts Probs? Bitte melden [") + kContactAddress + "])");
        QCOMPARE(form.m_Plan->palette().color(QPalette::Text), QColor(Qt::blue));
        QVERIFY(form.tb_GameSpeed->orientation() == Qt::Vertical);
        QCOMPARE(form.tb_GameSpeed->maximum(), 2);
        QCOMPARE(form.tb_GameSpeed->value(), 1);
        QCOMPARE(form.bt_MenuAnimationSpeedFactor->maximum(), 6);
        QCOMPARE(form.bt_MenuAnimationSpeedFactor->value(), 1);
        QCOMPARE(form.cbLang->maxVisibleItems(), 20);
        QCOMPARE(form.cb_Resolution->maxVisibleItems(), 10);
        QVERIFY(form.cb_Resolution->isEditable());
        QVERIFY(!form.cbLang->isEditable());
        QVERIFY(form.edDir->isReadOnly());
        QCOMPARE(form.cb_MainMenu->checkState(), Qt::Unchecked);
    }

    void everySwitchIsARow() {
        TForm1 form;
        QStringList rows;
        for (const TForm1::OptionSwitch& row : TForm1::OptionSwitches()) {
            QCOMPARE((form.*row.Box)->objectName(), QString::fromLatin1(row.Name));
            rows << QString::fromLatin1(row.Name);
        }
        const auto boxes = form.ts_Quelvaris->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), rows.size());
        for (const QCheckBox* box : boxes)
            QVERIFY2(rows.contains(box->objectName()), qPrintable(box->objectName()));
    }

    void focusOrder() {
        TForm1 form;
        auto chain = [](QWidget* first, int n) {
            QStringList names;
            QWidget* w = first;
            for (int i = 0; i < n; ++i) {
                names << w->objectName();
                do
                    w = w->nextInFocusChain();
                while (w->focusPolicy() == Qt::NoFocus || !w->objectName().size() ||
                       w->objectName().startsWith("qt_") || qobject_cast<QTabBar*>(w->parentWidget()));
            }
            return names;
        };
        QCOMPARE(chain(form.edDir, 3), (QStringList{"edDir", "pc", "cbLang"}));
        QCOMPARE(chain(form.btQuelStd, 6),
                 (QStringList{"btQuelStd", "btReload", "btOk", "btCancel", "btCreateReg", "edDir"}));
        QCOMPARE(
            chain(form.cbLang, 12),
            (QStringList{"cbLang", "cb_MainMenu", "cb_StartSplash", "cb_MissionEdit", "cb_CameraRestriction",
                         "cb_ControlFpEnable", "cb_SightMapEnable", "cb_FullScreen", "cb_Resolution",
                         "tb_GameSpeed", "bt_MenuAnimationSpeedFactor", "cb_EnableReplay"}));
        QCOMPARE(chain(form.lb_Profil, 4), (QStringList{"lb_Profil", "cb_LastMission", "cb_Profil", "lb"}));
        for (QWidget* w : {static_cast<QWidget*>(form.sbDir), static_cast<QWidget*>(form.sbInfo),
                           static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.cb_GameSpeed)})
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }

    // Until the activation has loaded the window, no frame shows a page with unloaded values
    // or the setup button: they are hidden from the first show on.
    void nothingUnloadedPainted() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        InitGlobalState();
        TForm1 form;
        form.show();
        QVERIFY(!form.Activated());
        QVERIFY(form.pc->isHidden());
        QVERIFY(form.btCreateReg->isHidden());
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        QTRY_VERIFY(form.Activated());
        QVERIFY(form.pc->isVisible());
        QCOMPARE(form.cbLang->currentText(), QStringLiteral("German"));
    }

    void speedPanelsReadable_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << "fusion";
        QTest::newRow("Windows") << "windows";
    }
    void speedPanelsReadable() {
        QFETCH(QString, style);
        QApplication::setStyle(style);
        auto restore = qScopeGuard([] { QApplication::setStyle(QStringLiteral("fusion")); });
        TForm1 form;
        form.show();
        form.pc->show(); // as after a load
        // The slider's tick marks do not touch their labels: free columns beside the vertical
        // slider's, free rows below the horizontal one's, counted on the panel's plate.
        auto freeBefore = [](QFrame* panel, QLabel* label, bool beside) {
            const QImage image = panel->grab().toImage();
            const QColor plate = image.pixelColor(panel->width() / 2, panel->height() - 3);
            auto clear = [&](int x, int y) {
                return qAbs(image.pixelColor(x, y).lightness() - plate.lightness()) < 40;
            };
            const QRect band = label->geometry();
            // The first line that the label's text touches, then back to the first that anything touches.
            auto lineClear = [&](int i) {
                for (int j = beside ? band.top() : band.left(); j <= (beside ? band.bottom() : band.right());
                     ++j)
                    if (!(beside ? clear(i, j) : clear(j, i))) return false;
                return true;
            };
            int i = beside ? band.left() : band.top();
            while (lineClear(i))
                ++i;
            int free = 0;
            for (--i; i >= 0 && lineClear(i); --i)
                ++free;
            return free;
        };
        for (QLabel* l : {form.Label4, form.Label5, form.Label6})
            QVERIFY2(freeBefore(form.pnl_GameSpeed, l, true) >= 3, qPrintable(l->text()));
        for (QLabel* l : {form.Label8, form.Label9})
            QVERIFY2(freeBefore(form.pnl_MenuAnimation, l, false) >= 2, qPrintable(l->text()));
        // A raised frame shows on the light page: its upper left edge is lighter than the
        // plate, and the plate stands apart from the page.
        const QImage window = form.grab().toImage();
        const QColor page = window.pixelColor(form.ts_Quelvaris->mapTo(&form, QPoint(200, 300)));
        for (QFrame* panel : {form.pnl_GameSpeed, form.pnl_MenuAnimation}) {
            const QColor edge = window.pixelColor(panel->mapTo(&form, QPoint(0, panel->height() / 2)));
            const QColor plate =
                window.pixelColor(panel->mapTo(&form, QPoint(panel->width() / 2, panel->height() - 3)));
            QVERIFY2(edge.lightness() > plate.lightness(), qPrintable(panel->objectName()));
            if (style == QStringLiteral("fusion")) // Windows paints pages and plates alike
                QVERIFY2(plate != page, qPrintable(panel->objectName()));
        }
    }

    // What Qt draws itself is German too.
    void germanQtTexts() {
        auto form = std::make_unique<TForm1>();
        QStringList menu;
        const std::unique_ptr<QMenu> context(form->edDir->createStandardContextMenu());
        for (const QAction* a : context->actions())
            if (!a->isSeparator()) menu << a->text();
        QCOMPARE(menu, (QStringList{"&Kopieren\tStrg+C", "Alles auswählen\tStrg+A"}));
        QStringList dialog;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!shown) return;
            for (const QLabel* l : shown->findChildren<QLabel*>())
                if (l->isVisible() && !l->text().isEmpty()) dialog << l->text();
            for (const QPushButton* b : shown->findChildren<QPushButton*>())
                if (b->isVisible()) dialog << b->text();
            shown->reject();
        });
        TFolderDialog fd;
        fd.Title = QStringLiteral("Wo ist Quelvaris?");
        fd.Directory = QDir::tempPath();
        QVERIFY(!fd.Execute(form.get()));
        dialog.sort();
        QCOMPARE(dialog,
                 (QStringList{"&Auswählen", "Abbrechen", "Dateien des Typs:", "Suchen in:", "Verzeichnis:"}));
    }

    // Return and keypad Enter click the focused push button.
    void returnClicks_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char* name : {"btQuelStd", "btReload", "btCreateReg", "btOk", "btCancel"}) {
            QTest::addRow("%s Return", name) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s Enter", name) << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }
    void returnClicks() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        auto* b = form->findChild<QPushButton*>(button);
        b->setVisible(true); // the setup button shows only without the registry values
        b->setFocus();
        QSignalSpy clicked(b, &QPushButton::clicked);
        MsgBoxSeam::QueueAnswer(IdNo);
        QTest::keyClick(b, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), 1);
        // Space still clicks, and a disabled button ignores Return.
        QTest::keyClick(b, Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);
        b->setEnabled(false);
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(clicked.count(), 2);
    }

    // One drawing: the installed icons are the window's, in every size offered.
    void iconFiles() {
        const QIcon icon = FullAppIcon();
        QCOMPARE(icon.availableSizes().size(), qsizetype(std::size(kAppIconSizes)));
        for (const int size : kAppIconSizes) {
            const QImage installed(QStringLiteral(QV_ICON_DIR "/%1x%1/quelvaris-config.png").arg(size));
            QCOMPARE(installed.size(), QSize(size, size));
            QCOMPARE(installed.convertToFormat(QImage::Format_ARGB32),
                     icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }

    void tabFromTheTabBarIntoThePage() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        QTabBar* bar = form->pc->tabBar();
        auto walk = [&](int steps) {
            bar->setFocus();
            QStringList names;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                names << QApplication::focusWidget()->objectName();
            }
            return names;
        };
        QCOMPARE(walk(14),
                 (QStringList{"cbLang", "cb_MainMenu", "cb_StartSplash", "cb_MissionEdit",
                              "cb_CameraRestriction", "cb_ControlFpEnable", "cb_SightMapEnable",
                              "cb_FullScreen", "cb_Resolution", "tb_GameSpeed", "bt_MenuAnimationSpeedFactor",
                              "cb_EnableReplay", "btQuelStd", "btReload"}));
        form->pc->setCurrentWidget(form->ts_Mission);
        QCOMPARE(walk(4), (QStringList{"lb_Profil", "cb_LastMission", "cb_Profil", "btQuelStd"}));
        form->pc->setCurrentWidget(form->ts_Control);
        QCOMPARE(walk(3), (QStringList{"lb", "lbKeys", "btQuelStd"}));
    }

    void loadStates_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("tabs"); // empty: the page control is hidden
        QTest::addColumn<bool>("setupButton");
        QTest::addColumn<int>("boxes");
        const QString stamped = QStringLiteral("Quelvaris-Config [040617.1518]");
        const QString path = QStringLiteral("C:\\Games\\Quelvaris\\");
        const QStringList all{"Allgemein", "Profile und Missionen", "Steuerung (nur Info)", "Planung"};
        QTest::newRow("all values") << "" << stamped << path << all << false << 0;
        QTest::newRow("no installation value") << "no-install"
                                               << "Quelvaris-Config"
                                               << "" << QStringList{} << true << 1;
        QTest::newRow("no options file") << "no-options" << stamped << path << QStringList{} << false << 1;
        QTest::newRow("no controls.ini")
            << "no-controls" << stamped << path
            << QStringList{"Allgemein", "Profile und Missionen", "Planung"} << false << 1;
        QTest::newRow("no game folder") << "no-game" << stamped << path << QStringList{} << false << 2;
    }
    void loadStates() {
        QFETCH(QString, change);
        QFETCH(QString, caption);
        QFETCH(QString, path);
        QFETCH(QStringList, tabs);
        QFETCH(bool, setupButton);
        QFETCH(int, boxes);
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        if (change == "no-install") TestPrefix::write(p.root() + "/system.reg", HiveFile(true, "win64", ""));
        if (change == "no-options") QVERIFY(QFile::remove(GameDir(p) + "/Quelvaris.ini"));
        if (change == "no-controls") QVERIFY(QFile::remove(GameDir(p) + "/Resource/controls.ini"));
        if (change == "no-game") QVERIFY(QDir(GameDir(p)).removeRecursively());
        auto form = OpenWindow();
        QVERIFY(form->Activated());
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->edDir->text(), path);
        QCOMPARE(form->pc->isVisible(), !tabs.isEmpty());
        if (!tabs.isEmpty()) QCOMPARE(TabTexts(form->pc), tabs);
        QCOMPARE(form->pc->currentWidget(), form->ts_Quelvaris);
        QCOMPARE(!form->btCreateReg->isHidden(), setupButton);
        QCOMPARE(form->btOk->isEnabled(), !tabs.isEmpty());
        QCOMPARE(form->btQuelStd->isEnabled(), !tabs.isEmpty());
        QVERIFY(form->cb_GameSpeed->isHidden()); // no development environment here
        QVERIFY(form->edAnSpd->isHidden());
        QCOMPARE(MsgBoxSeam::TakeBoxes().size(), boxes);
    }

    void loadWithoutInstallPathReports() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        TestPrefix::write(p.root() + "/system.reg", HiveFile(true, "win64", ""));
        auto form = OpenWindow();
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Zugriff auf Registry [Install-Dir]"));
        QVERIFY(boxes[0].Text.endsWith(QStringLiteral("abgebrochen!")));
    }

    void loadWithoutProfileName() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        TestPrefix::write(p.root() + "/user.reg", GameUserReg("\"Locale\"=\"German\"\n"));
        auto form = OpenWindow();
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Zugriff auf Registry [Profil-Name]"));
        QVERIFY(boxes[0].Text.endsWith(QStringLiteral("fortgesetzt...")));
        QCOMPARE(form->windowTitle(), QStringLiteral("Quelvaris-Config [040617.1518]"));
        QVERIFY(form->btCreateReg->isHidden());
        QCOMPARE(RegData.ProfileName.Value, QString());
    }

    void loadRunsOnFirstActivationOnly() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        form->edDir->setText(QStringLiteral("unsaved"));
        QTest::mouseClick(form->sbInfo, Qt::LeftButton);
        auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Info"));
        QCOMPARE(boxes[0].Text,
                 QStringLiteral("Fehler oder Vorschläge dürfen gemeldet werden an\r") + kContactAddress);
        QCOMPARE(boxes[0].Style, MsgInfo);
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(form.get());
        QTest::qWait(20);
        QCOMPARE(form->edDir->text(), QStringLiteral("unsaved"));
    }

    void reload() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        form->edDir->setText(QStringLiteral("unsaved"));
        form->pc->setCurrentWidget(form->ts_Plan);
        MsgBoxSeam::QueueAnswer(IdNo);
        QTest::mouseClick(form->btReload, Qt::LeftButton);
        auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Reload"));
        QCOMPARE(boxes[0].Text,
                 QStringLiteral(
                     "Achtung! ALLE veränderten Einstellungen werden verworfen und neu eingelesen. Weiter?"));
        QCOMPARE(boxes[0].Style, MsgYesNo);
        QCOMPARE(form->edDir->text(), QStringLiteral("unsaved"));
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form->btReload, Qt::LeftButton);
        QCOMPARE(MsgBoxSeam::TakeBoxes().size(), 1);
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Games\\Quelvaris\\"));
        QCOMPARE(form->pc->currentWidget(), form->ts_Quelvaris);
        QVERIFY(!form->pc->isTabVisible(form->pc->indexOf(form->ts_MissionEditHelp)));
    }

    void defaults() {
        TForm1 form;
        form.cb_MainMenu->setCheckState(Qt::PartiallyChecked);
        form.cb_MissionEdit->setCheckState(Qt::PartiallyChecked);
        form.cb_FullScreen->setCheckState(Qt::Unchecked);
        form.cb_ControlFpEnable->setCheckState(Qt::Checked);
        form.tb_GameSpeed->setValue(2);
        int moved = 0;
        connect(form.tb_GameSpeed, &QSlider::valueChanged, &form, [&] { ++moved; });
        connect(form.bt_MenuAnimationSpeedFactor, &QSlider::valueChanged, &form, [&] { ++moved; });
        MsgBoxSeam::QueueAnswer(IdNo);
        QTest::mouseClick(form.btQuelStd, Qt::LeftButton);
        QCOMPARE(form.cb_MainMenu->checkState(), Qt::PartiallyChecked);
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form.btQuelStd, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].Caption, QStringLiteral("Standard"));
        QCOMPARE(boxes[1].Text,
                 QStringLiteral("Achtung! ALLE veränderten Einstellungen werden verworfen und Standard-Werte "
                                "gesetzt. \r(betrifft nur Register Allgemein)\rWeiter?"));
        const QList<std::pair<TCheckBox*, Qt::CheckState>> expected{
            {form.cb_MainMenu, Qt::Checked},          {form.cb_StartSplash, Qt::Checked},
            {form.cb_MissionEdit, Qt::Unchecked},     {form.cb_CameraRestriction, Qt::Checked},
            {form.cb_ControlFpEnable, Qt::Unchecked}, {form.cb_SightMapEnable, Qt::Unchecked},
            {form.cb_FullScreen, Qt::Checked},        {form.cb_EnableReplay, Qt::Checked}};
        for (const auto& [box, state] : expected)
            QCOMPARE(box->checkState(), state);
        QCOMPARE(form.tb_GameSpeed->value(), 1);
        QCOMPARE(form.bt_MenuAnimationSpeedFactor->value(), 1);
        QCOMPARE(moved, 1); // only the slider that moved
    }

    void grayedBoxClick() {
        TForm1 form;
        form.show();
        form.cb_StartSplash->setCheckState(Qt::PartiallyChecked);
        QTest::mouseClick(form.cb_StartSplash, Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(form.cb_StartSplash->checkState(), Qt::Checked);
        QTest::mouseClick(form.cb_StartSplash, Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(form.cb_StartSplash->checkState(), Qt::Unchecked);
        QTest::mouseClick(form.cb_StartSplash, Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(form.cb_StartSplash->checkState(), Qt::Checked);
    }

    void helpBox() {
        TForm1 form;
        QTest::mouseClick(form.sbMissionEditHelp, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Hilfe zu MissionEdit"));
        QCOMPARE(boxes[0].Style, MsgInfo);
        QVERIFY(
            boxes[0].Text.startsWith(QStringLiteral("MissionEdit-Tasten:\r\n1 = 1.Player (man selbst)\r\n")));
        QVERIFY(boxes[0].Text.endsWith(QStringLiteral("\r\n5. Gelände-Einflüsse (Geo)\r\n")));
        QCOMPARE(boxes[0].Text.count(QStringLiteral("\r\n")), 23);
        QVERIFY(boxes[0].Text.contains(QStringLiteral("\r\n\r\n^ = Anzeige")));
    }

    void closeWithoutQuestion() {
        TForm1 form;
        form.show();
        form.cb_MainMenu->setCheckState(Qt::Checked);
        QTest::mouseClick(form.btCancel, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
    }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
