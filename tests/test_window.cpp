/*
 * Drives the configuration window TForm1 the way a user or a screen reader would and compares what
 * it shows with fixed expectations. Some tests build the bare form and call BuildPages()
 * themselves; others write a demo prefix, damage it where needed, and let OpenWindow() load from
 * it. Message boxes and folder dialogs go through static recorders: an answer is queued before the
 * click that asks, and taking the records empties them. Palette and icon theme belong to the whole
 * application, so the tests that change them put them back through scope guards. The helpers at
 * the top measure painted pixels, for which logical places are first turned into device pixels.
 */
#include "app/commandline.h"
#include "hivefixture.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "windowfixture.h"

#include "ui/palettecolors.h"
#include "ui/pictures.h"
#include "ui/ticklabels.h"

#include <QAccessible>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A rectangle of logical pixels in the device pixels of an image at that scale.
inline QRect DeviceRect(const QRect& logical, qreal scale) {
    // Corner and size are rounded separately, so at a fractional scale the far edge can lie a
    // pixel off the scaled edge: {25, 5, 30, 13} at 1.5 becomes {38, 8, 45, 20}, which ends at 83
    // where 55 * 1.5 is 82.5.
    return QRect(QPointF(logical.topLeft() * scale).toPoint(), QSizeF(logical.size() * scale).toSize());
}
// The colour of a speed panel's plate in an image of it, below its slider and labels.
inline QColor PlateColour(const QImage& image, const QWidget* panel) {
    // The image must show the panel from its own top left corner. The sample lies in the middle,
    // three logical pixels above the lower edge: (28, 54) on a panel of 57 by 57 at scale 1.
    // Anything painted at that spot would be taken for the plate.
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(int(panel->width() / 2 * scale), int((panel->height() - 3) * scale));
}

// How far a speed label's text keeps from its slider's tick marks and from its panel's frame
// on the far side, in device pixels of the panel as painted.
struct SpeedLabelGaps {
    // Free columns or rows strictly between the last tick mark and the first line of text; 0 means
    // that they touch.
    int ToTicks = 0;
    // Goes negative when the text reaches into the frame.
    int ToFrame = 0;
    // Device pixels to a logical one, kept so that a caller can scale its minimum before comparing
    // it with the two gaps.
    qreal Scale = 1;
};
// Finds the text by scanning inwards from both ends of the panel, then walks back from the text's
// first line on the bare picture to the nearest visible mark. With beside set the lines are
// columns and the slider lies left of the label; otherwise they are rows and the slider lies above
// it.
inline SpeedLabelGaps MeasureSpeedLabel(QFrame* panel, QLabel* label, bool beside) {
    // The panel painted without the label and with it: where they differ is the text.
    label->hide();
    // The panel's other labels stay visible in both pictures, so they cancel out in the
    // comparison. The label is shown again before the second grab and is left that way for the
    // next measurement.
    const QImage bare = panel->grab().toImage();
    label->show();
    const QImage image = panel->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QColor plate = PlateColour(bare, panel);
    // Limits the scan to the label's own stretch of the panel, so that the marks beside or above a
    // neighbouring label do not count.
    const QRect band = DeviceRect(label->geometry(), scale);
    // Whether anything of the text (or, on the bare panel, anything visible) lies on a device
    // column (beside) or row (below) across the label's band.
    auto lineHas = [&](int i, bool text) {
        // QRect::bottom() and right() name the last pixel inside the rectangle, hence the
        // inclusive end of the loop.
        for (int j = beside ? band.top() : band.left(); j <= (beside ? band.bottom() : band.right()); ++j) {
            // For text a single changed pixel is enough, so the faint rim of a smoothed letter
            // counts. On the bare panel a pixel must differ from the plate by 40 or more in
            // lightness, so that slight shading is not taken for a tick mark.
            const QPoint at = beside ? QPoint(i, j) : QPoint(j, i);
            if (text ? image.pixel(at) != bare.pixel(at)
                     : qAbs(bare.pixelColor(at).lightness() - plate.lightness()) >= 40)
                return true;
        }
        return false;
    };
    const int end = beside ? image.width() : image.height();
    // If the two pictures do not differ anywhere in the band, first runs up to end and last stays
    // at end - 1.
    int first = 0;
    while (first < end && !lineHas(first, true))
        ++first;
    int last = end - 1;
    while (last > first && !lineHas(last, true))
        --last;
    // Ends at -1 when nothing visible lies before the text; the gap then comes out as first, all
    // the lines up to the text.
    int ticks = first - 1;
    while (ticks >= 0 && !lineHas(ticks, false))
        --ticks;
    SpeedLabelGaps gaps;
    gaps.Scale = scale;
    // Both ends are occupied lines, hence the extra one off: ticks at column 23 and text from
    // column 27 leave 27 - 23 - 1 = 3 free.
    gaps.ToTicks = first - ticks - 1;
    // The frame begins frameWidth() logical pixels before the panel's far edge. With a width of
    // 57, a frame of 1 and scale 1 it starts at 56, and text that ends in column 54 leaves 56 - 54
    // - 1 = 1 free.
    gaps.ToFrame =
        int(((beside ? panel->width() : panel->height()) - panel->frameWidth()) * scale) - last - 1;
    return gaps;
}

// Qt Test runs the private slots as tests, one after the other. A slot named like a test with
// _data appended supplies its rows, and init() and cleanup() run around each row, so a test must
// not count on state left by the one before.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { StartWindowTest(); }

    // What a screen reader says of each control: its German label, a picture button's hint or
    // the dialog it opens, a list's label.
    void accessibleNames_data() {
        // The columns must match the QFETCH calls of the test in name and type, and each row must
        // fill them in this order. The role travels as an int, which a test table can hold without
        // a registered type.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        const std::tuple<const char*, const char*, QAccessible::Role> rows[] = {
            {"edDir", "Pfad:", QAccessible::EditableText},
            {"sbDir", "Spielordner ändern", QAccessible::Button},
            {"sbInfo", "Info", QAccessible::Button},
            {"cbLang", "Sprache:", QAccessible::ComboBox},
            {"cb_Resolution", "Auflösung:", QAccessible::ComboBox},
            {"cb_MainMenu", "Hauptmenü", QAccessible::CheckBox},
            {"sbMissionEditHelp", "Hilfe zu MissionEdit", QAccessible::Button},
            {"tb_GameSpeed", "GameSpeed", QAccessible::Slider},
            {"bt_MenuAnimationSpeedFactor", "Menü-Animation", QAccessible::Slider},
            {"cb_Profil", "Profil (gewählt):", QAccessible::ComboBox},
            {"lb_Profil", "Profil:", QAccessible::List},
            {"cb_LastMission", "Erfüllte Mission:", QAccessible::ComboBox},
            {"sbAllMissions", "Alle erfüllt", QAccessible::Button},
            {"lb", "Bereich:", QAccessible::List},
            {"lbKeys", "Tasten:", QAccessible::List},
            {"m_Plan", "Planung", QAccessible::EditableText},
            {"btOk", "Speichern", QAccessible::Button},
        };
        // The names hold umlauts, which take two bytes each in UTF-8; read as Latin-1 they would
        // turn into two wrong characters and the comparison would fail. The object names are plain
        // ASCII.
        for (const auto& [control, name, role] : rows)
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(name) << int(role);
    }
    void accessibleNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        // The controls on the tab pages come into being in BuildPages(); without that call
        // findChild() would miss them and the QVERIFY below would stop the row.
        TForm1 form;
        form.BuildPages();
        QWidget* widget = form.findChild<QWidget*>(control);
        QVERIFY(widget);
        // Qt keeps and owns the interface it hands out here, so it must not be deleted.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(int(accessible->role()), role);
    }
    // Runs after a test that a failed check left early too, so that its recording of message boxes
    // does not last into the next one.
    void cleanup() { MsgBoxSeam::StopRecording(); }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        // The name serves both as the row's tag and as the object name to look up. Tips are
        // written with \r as the line break while the tool tip is expected with \n, so they are
        // converted here; the copy is needed because replace() changes the string in place.
        auto row = [](const char* name, const char* kind, const char* parent, QRect place,
                      const QString& text = {}, const QString& tip = {}) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(parent) << place << text
                                << QString(tip).replace(u'\r', u'\n');
        };
        // Places are x, y, width and height within the parent, not within the window. This one
        // covers x from 72 to 500, and sbDir follows directly at 72 + 429 = 501.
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
        // A line edit in spite of its prefix. Its row leaves the text out, because controls() does
        // not compare the text of line edits and combo boxes.
        row("cb_GameSpeed", "QLineEdit", "ts_Quelvaris", {224, 80, 57, 21});
        row("pnl_GameSpeed", "QFrame", "ts_Quelvaris", {312, 56, 57, 57});
        // The panel is the parent here, so the place counts from the panel's corner. On the page
        // the slider starts at (312 + 1, 56 + 2).
        row("tb_GameSpeed", "QSlider", "pnl_GameSpeed", {1, 2, 24, 52});
        row("edAnSpd", "QLineEdit", "ts_Quelvaris", {224, 141, 49, 21});
        row("pnl_MenuAnimation", "QFrame", "ts_Quelvaris", {312, 128, 148, 42});
        row("bt_MenuAnimationSpeedFactor", "QSlider", "pnl_MenuAnimation", {2, 2, 143, 25});
        // The empty braces hold the place of the text, so that the string after them lands in the
        // tip.
        row("cb_Profil", "QComboBox", "ts_Mission", {8, 32, 185, 21}, {}, "Voreingestellt beim Start");
        row("Bevel1", "QFrame", "ts_Mission", {4, 64, 193, 199});
        row("lb_Profil", "TListBox", "ts_Mission", {8, 88, 185, 113});
        row("cb_LastMission", "QComboBox", "ts_Mission", {8, 232, 161, 21});
        row("sbAllMissions", "TSpeedButton", "ts_Mission", {168, 232, 23, 22}, {}, "Alle erfüllt");
        row("lb", "TListBox", "ts_Control", {8, 24, 145, 268});
        row("lbKeys", "TListBox", "ts_Control", {168, 24, 317, 268});
        // This page has no place in the window, so controls() needs a second lookup to find its
        // memo.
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
        form.BuildPages();
        // Labels and check boxes fit their text when their page is first shown: each page once.
        form.show();
        // Until a load has shown it the tab widget is hidden, and the pages of a hidden tab widget
        // get no show event in which their labels could take their size.
        form.pc->show(); // as after a load
        for (int i = 0; i < form.pc->count(); ++i)
            form.pc->setCurrentIndex(i);
        QWidget* w = form.findChild<QWidget*>(name);
        // The help page has no parent, so a search from the form does not reach it.
        if (!w) w = form.ts_MissionEditHelp->findChild<QWidget*>(name); // the page never offered
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        // Text width depends on the installed fonts, so for these two kinds the position must
        // match exactly while the width is a lower limit. Label5 must start at (25, 21) and be at
        // least 30 wide; its height is not compared.
        if (kind == QStringLiteral("QLabel") || kind == QStringLiteral("TCheckBox")) {
            QCOMPARE(w->pos(), place.topLeft());
            QVERIFY(w->width() >= place.width());
            QVERIFY(w->width() >= w->sizeHint().width()); // nothing cut off
        } else {
            QCOMPARE(w->geometry(), place);
        }
        // Stays empty for lists, sliders, frames and memos, which matches the rows that name no
        // text.
        QString shown;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w)) QCOMPARE(shown, text);
        QCOMPARE(w->toolTip(), tip);
        QCOMPARE(w->font().pointSize(), 8);
    }

    // Checks the state of a form that has been built but not loaded, so the values here are
    // starting values and not ones read from a registry or an options file.
    void windowAndPages() {
        TForm1 form;
        form.BuildPages();
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Quelvaris-Config"));
        QCOMPARE(form.size(), QSize(540, 408));
        // Equal limits are what keeps the user from resizing the window; together with the missing
        // maximize button they hold it at 540 by 408.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!form.windowIcon().isNull());
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QStringList all;
        // Joins object name and caption in one string, so that two swapped pages or captions show
        // up as well as a missing tab.
        for (int i = 0; i < form.pc->count(); ++i)
            all << form.pc->widget(i)->objectName() + u'=' + form.pc->tabText(i);
        QCOMPARE(all, (QStringList{"ts_Quelvaris=Allgemein", "ts_Mission=Profile und Missionen",
                                   "ts_Control=Steuerung (nur Info)", "ts_Plan=Planung"}));
        // The help page is built, with its text for the help box, but never offered: not in
        // the tab bar, not in the window, so no screen reader finds it.
        QCOMPARE(form.pc->indexOf(form.ts_MissionEditHelp), -1);
        QVERIFY(!form.ts_MissionEditHelp->parent());
        QVERIFY(!form.isAncestorOf(form.ts_MissionEditHelp));
        QCOMPARE(TabTexts(form.pc),
                 (QStringList{"Allgemein", "Profile und Missionen", "Steuerung (nur Info)", "Planung"}));
        QCOMPARE(form.pc->currentWidget(), form.ts_Quelvaris);
        // Twenty-three lines mean twenty-two line breaks. helpBox() counts on the same number, and
        // index 8 below is the ninth line.
        QCOMPARE(form.m_MissionEditHelp->toPlainText().split(u'\n').size(), 23);
        QCOMPARE(form.m_MissionEditHelp->toPlainText().split(u'\n')[8],
                 QStringLiteral("Shift+D\t= entfernt mark. Objekt OHNE Nachfrage"));
        // The size is compared before any line is picked: a failed QCOMPARE leaves the test, so
        // plan[6] is not read from a shorter list.
        const QStringList plan = form.m_Plan->toPlainText().split(u'\n');
        QCOMPARE(plan.size(), 7);
        QCOMPARE(plan[1], QStringLiteral("*****************"));
        QCOMPARE(plan[6],
                 QStringLiteral("- Fixes ??? (gibts Probs? Bitte melden [") + kContactAddress + "])");
        QCOMPARE(form.m_Plan->palette().color(QPalette::Text), QColor(Qt::blue));
        QVERIFY(form.tb_GameSpeed->orientation() == Qt::Vertical);
        QCOMPARE(form.tb_GameSpeed->maximum(), 2);
        // Both sliders start at 1, the value that the Standard button gives them in defaults().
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

    // Holds the table of switches and the check boxes on the page together from both sides. A new
    // check box on ts_Quelvaris without a table row fails here, and so does a row whose name
    // differs from its box's object name.
    void everySwitchIsARow() {
        TForm1 form;
        form.BuildPages();
        QStringList rows;
        for (const TForm1::OptionSwitch& row : TForm1::OptionSwitches()) {
            // Box is a pointer to a member of TForm1, so it gives a widget only when applied to a
            // form.
            QCOMPARE((form.*row.Box)->objectName(), QString::fromLatin1(row.Name));
            rows << QString::fromLatin1(row.Name);
        }
        const auto boxes = form.ts_Quelvaris->findChildren<QCheckBox*>();
        // Equal counts close the gap that the loop below leaves: a row entered twice would still
        // contain the name of each box.
        QCOMPARE(boxes.size(), rows.size());
        for (const QCheckBox* box : boxes)
            QVERIFY2(rows.contains(box->objectName()), qPrintable(box->objectName()));
    }

    void focusOrder() {
        TForm1 form;
        // Collects n object names along the focus chain, beginning with the first widget itself.
        // It follows the chain that Qt stores and sends no key, so controls on hidden pages are
        // listed as well.
        auto chain = [](QWidget* first, int n) {
            QStringList names;
            QWidget* w = first;
            for (int i = 0; i < n; ++i) {
                names << w->objectName();
                // Moves on at least once, then passes over what Tab would not stop at or what has
                // no name to compare: widgets without a focus policy, Qt's own qt_ parts and the
                // buttons inside a tab bar. The chain is a ring, so there is no end to run off.
                do
                    w = w->nextInFocusChain();
                while (w->focusPolicy() == Qt::NoFocus || !w->objectName().size() ||
                       w->objectName().startsWith("qt_") || qobject_cast<QTabBar*>(w->parentWidget()));
            }
            return names;
        };
        // Before the load built the pages, and after.
        QCOMPARE(chain(form.edDir, 4), (QStringList{"edDir", "pc", "btQuelStd", "btReload"}));
        form.BuildPages();
        // The pages' controls must slip in directly behind pc, where btQuelStd followed before.
        // Added at the end of the chain they would come after the buttons.
        QCOMPARE(chain(form.edDir, 3), (QStringList{"edDir", "pc", "cbLang"}));
        // Ends in edDir again, which shows that the ring closes behind the last button.
        // btCreateReg comes last although it stands left of btOk.
        QCOMPARE(chain(form.btQuelStd, 6),
                 (QStringList{"btQuelStd", "btReload", "btOk", "btCancel", "btCreateReg", "edDir"}));
        QCOMPARE(
            chain(form.cbLang, 12),
            (QStringList{"cbLang", "cb_MainMenu", "cb_StartSplash", "cb_MissionEdit", "cb_CameraRestriction",
                         "cb_ControlFpEnable", "cb_SightMapEnable", "cb_FullScreen", "cb_Resolution",
                         "tb_GameSpeed", "bt_MenuAnimationSpeedFactor", "cb_EnableReplay"}));
        // Runs on from the profiles page through the controls page and the planning page to the
        // buttons, without stopping at page borders.
        QCOMPARE(chain(form.lb_Profil, 8), (QStringList{"lb_Profil", "cb_LastMission", "cb_Profil", "lb",
                                                        "lbKeys", "m_Plan", "btQuelStd", "btReload"}));
        // The casts give the list one common element type; a braced list of different pointer
        // types would not compile.
        for (QWidget* w : {static_cast<QWidget*>(form.sbDir), static_cast<QWidget*>(form.sbInfo),
                           static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.cb_GameSpeed)})
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
    }

    // Until the activation has loaded the window, no frame shows a page with unloaded values
    // or the setup button: they are hidden from the first show on, and the pages are built
    // only by the load.
    void nothingUnloadedPainted() {
        // The prefix is held in a local variable that is declared before the form, so it is
        // destroyed after it.
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        InitGlobalState();
        TForm1 form;
        form.show();
        // No events have been processed since show(), so this looks at the state between the first
        // show and the load. The waiting QTRY_VERIFY further down is what lets the activation
        // through.
        QVERIFY(!form.Activated());
        QVERIFY(form.pc->isHidden());
        QVERIFY(form.btCreateReg->isHidden());
        QVERIFY(!form.PagesBuilt());
        QCOMPARE(form.pc->count(), 0);
        form.activateWindow();
        // activateWindow() is a mere request to the window system; this call makes the form the
        // active window for Qt without waiting for an answer.
        QApplication::setActiveWindow(&form);
        QTRY_VERIFY(form.Activated());
        QVERIFY(form.pc->isVisible());
        QCOMPARE(form.pc->currentWidget(), form.ts_Quelvaris);
        QVERIFY(form.cbLang->isVisible());
        QCOMPARE(form.cbLang->currentText(), QStringLiteral("German"));
        QCOMPARE(form.sbMissionEditHelp->accessibleName(), QStringLiteral("Hilfe zu MissionEdit"));
        QVERIFY(!form.sbAllMissions->icon().isNull());
    }

    // Without the registry's values the load still builds the pages, hidden, so that every
    // control exists once the window has loaded, whatever the load found.
    void pagesBuiltWhenRegistryUnread() {
        // No demo files are written into this prefix, which is what makes the load fail.
        TestPrefix p;
        InitGlobalState();
        TForm1 form;
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        QTRY_VERIFY(form.Activated());
        // Throws away the messages of the failed load; loadStates() is where they are counted.
        MsgBoxSeam::TakeBoxes();
        QVERIFY(form.PagesBuilt());
        QVERIFY(form.pc->isHidden());
        QVERIFY(form.btCreateReg->isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Quelvaris-Config"));
        QVERIFY(!form.btQuelStd->isEnabled());
    }

    void speedPanelsReadable_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << "fusion";
        QTest::newRow("Windows") << "windows";
    }
    void speedPanelsReadable() {
        QFETCH(QString, style);
        QApplication::setStyle(style);
        // The style holds for the whole application. The guard also runs when a QVERIFY leaves the
        // test early, so a failure under "windows" does not change the style for later tests.
        auto restore = qScopeGuard([] { QApplication::setStyle(QStringLiteral("fusion")); });
        TForm1 form;
        form.BuildPages();
        form.show();
        form.pc->show(); // as after a load
        // The slider's tick marks do not touch their labels: free columns beside the vertical
        // slider's, free rows below the horizontal one's, counted on the panel's plate in device
        // pixels; and the labels' text keeps off the panel's frame on the far side.
        for (const auto& [panel, labels, gap] :
             {std::tuple<QFrame*, QList<QLabel*>, int>{
                  form.pnl_GameSpeed, {form.Label4, form.Label5, form.Label6}, 2},
              {form.pnl_MenuAnimation, {form.Label8, form.Label9}, 2}})
            for (QLabel* l : labels) {
                // Only the game speed slider stands upright with its labels beside it; the
                // animation slider has its labels below.
                const SpeedLabelGaps gaps = MeasureSpeedLabel(panel, l, panel == form.pnl_GameSpeed);
                const QString where =
                    l->text() + QStringLiteral(": %1 free before, %2 to the frame, scale %3")
                                    .arg(gaps.ToTicks)
                                    .arg(gaps.ToFrame)
                                    .arg(gaps.Scale);
                // The minimum is given in logical pixels and cut down to whole device pixels: at
                // 150 % two become int(3.0) = 3, and the one to the frame becomes int(1.5) = 1.
                QVERIFY2(gaps.ToTicks >= int(gap * gaps.Scale), qPrintable(where));
                QVERIFY2(gaps.ToFrame >= int(gaps.Scale), qPrintable(where));
            }
        // A raised frame shows on the light page: its upper left edge is lighter than the
        // plate, and the plate stands apart from the page.
        const QImage window = form.grab().toImage();
        // The lowest control listed for this page ends at y 272 + 17 = 289, so y 300 shows the
        // bare page. mapTo() counts in logical pixels and the picture in device pixels, hence the
        // factor.
        const QColor page =
            window.pixelColor(form.ts_Quelvaris->mapTo(&form, QPoint(200, 300)) * window.devicePixelRatio());
        for (QFrame* panel : {form.pnl_GameSpeed, form.pnl_MenuAnimation}) {
            const qreal scale = window.devicePixelRatio();
            // Column 0 at half height lies on the left edge of the frame.
            const QColor edge =
                window.pixelColor(panel->mapTo(&form, QPoint(0, panel->height() / 2)) * scale);
            const QColor plate = window.pixelColor(
                panel->mapTo(&form, QPoint(panel->width() / 2, panel->height() - 3)) * scale);
            QVERIFY2(edge.lightness() > plate.lightness(), qPrintable(panel->objectName()));
            if (style == QStringLiteral("fusion")) // Windows paints pages and plates alike
                QVERIFY2(plate != page, qPrintable(panel->objectName()));
        }
    }

    // Where the speed labels go: the design place when both gaps hold, else the smallest
    // shift that keeps them, else the one that shares the shortfall.
    void tickLabelShift_data() {
        // A row holds the extents of all labels of one panel, because they are moved together by a
        // single shift. Extents are in device pixels and the shift is in logical ones.
        QTest::addColumn<QList<TickLabelExtents>>("labels");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("shift");
        // ticks end, text start, text end, frame start; two free to the ticks, one to the frame
        QTest::newRow("fits") << QList<TickLabelExtents>{{23, 27, 54, 56}} << 1.0 << 0;
        // Between 24 and 26 one pixel is free where two are wanted, so the text moves on by 1. On
        // the far side 56 - 50 - 1 = 5 were free and 4 remain.
        QTest::newRow("close to the ticks") << QList<TickLabelExtents>{{24, 26, 50, 56}} << 1.0 << 1;
        // The text ends right at the frame, 56 - 55 - 1 = 0, and has to move back by 1. Towards
        // the ticks 6 pixels were free, so 5 remain.
        QTest::newRow("close to the frame") << QList<TickLabelExtents>{{20, 27, 55, 56}} << 1.0 << -1;
        // The first label has 7 pixels free to the frame and would need no shift; the second has
        // none and moves both.
        QTest::newRow("the widest label decides")
            << QList<TickLabelExtents>{{20, 27, 48, 56}, {20, 27, 55, 56}} << 1.0 << -1;
        // Two logical pixels are four device pixels here, and one is free. The missing three take
        // two steps of two device pixels, which leaves 5 to the ticks and 11 - 4 = 7 to the frame.
        QTest::newRow("two device pixels a step at 200 %")
            << QList<TickLabelExtents>{{48, 50, 100, 112}} << 2.0 << 2;
        // At 150 % a logical pixel is one or two device pixels: one more stays free.
        QTest::newRow("reserve at 150 %") << QList<TickLabelExtents>{{34, 41, 81, 84}} << 1.5 << -1;
        // One pixel is free in all where three are wanted. Each side is short by one, so moving
        // the text would only make one of them worse.
        QTest::newRow("no room: shared") << QList<TickLabelExtents>{{24, 26, 55, 56}} << 1.0 << 0;
    }
    void tickLabelShift() {
        QFETCH(QList<TickLabelExtents>, labels);
        QFETCH(qreal, scale);
        QFETCH(int, shift);
        QCOMPARE(TickLabelShift(labels, scale, 2, 1), shift);
    }

    // The column kept says whether the wanted colour already reaches the minimum and must come
    // back unchanged.
    void contrast_data() {
        QTest::addColumn<QColor>("wanted");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("kept");
        // Blue reaches a ratio of about 7.5 on this grey and stays as it is; on black it reaches
        // about 2.4 and has to be lightened.
        QTest::newRow("blue on a light face") << QColor(Qt::blue) << QColor(0xef, 0xef, 0xef) << 4.5 << true;
        QTest::newRow("blue on a dark face") << QColor(Qt::blue) << QColor(0x35, 0x35, 0x35) << 4.5 << false;
        QTest::newRow("blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 4.5 << false;
        // Tick marks are tested against a lower minimum than text, 3.0 in place of 4.5. This pair
        // reaches about 1.2, so it still has to change.
        QTest::newRow("grey ticks on a dark face")
            << QColor(0x26, 0x26, 0x26) << QColor(0x35, 0x35, 0x35) << 3.0 << false;
        QTest::newRow("yellow on white") << QColor(Qt::yellow) << QColor(Qt::white) << 4.5 << false;
    }
    void contrast() {
        QFETCH(QColor, wanted);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        QFETCH(bool, kept);
        // Two fixed points for the ratio itself, since the rows rest on it: black on white gives
        // the largest possible value, 21, and blue on the dark face about 1.43.
        QVERIFY(qAbs(ContrastRatio(Qt::black, Qt::white) - 21) < 0.01);
        QVERIFY(qAbs(ContrastRatio(Qt::blue, QColor(0x35, 0x35, 0x35)) - 1.43) < 0.01);
        const QColor readable = ReadableColor(wanted, background, minimum);
        QVERIFY(ContrastRatio(readable, background) >= minimum);
        QCOMPARE(readable == wanted, kept);
        if (!kept) { // a shade of the same colour, no further from it than needed
            QCOMPARE(readable.toHsl().hslHue(), wanted.toHsl().hslHue());
            // Goes one step of lightness back towards the wanted colour: one darker if the result
            // is lighter than wanted, else one lighter. That neighbour must miss the minimum,
            // which proves that ReadableColor() stopped at the first shade that is good enough.
            const QColor step =
                QColor::fromHsl(readable.hslHue(), readable.hslSaturation(),
                                readable.lightness() + (readable.lightness() > wanted.lightness() ? -1 : 1));
            QVERIFY(ContrastRatio(step, background) < minimum);
        }
    }

    // The planning page's blue text and the sliders' ticks stay readable on a dark desktop,
    // also when the desktop turns dark while the window is open; a light one keeps the blue.
    void darkPalette() {
        QApplication::setStyle(QStringLiteral("fusion"));
        const QPalette light = QApplication::palette();
        // Keeps a copy of the palette from before the change, since the dark one set below applies
        // to the whole application and would colour the tests that follow.
        auto restore = qScopeGuard([light] { QApplication::setPalette(light); });
        QPalette dark;
        for (const auto role : {QPalette::Window, QPalette::Button})
            dark.setColor(role, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            dark.setColor(role, Qt::white);
        TForm1 form;
        form.BuildPages();
        form.show();
        form.pc->show(); // as after a load
        // Read before the switch, so that the test covers a change while the window is open and
        // not just a start on a dark desktop.
        QCOMPARE(form.m_Plan->palette().color(QPalette::Text), QColor(Qt::blue));
        QApplication::setPalette(dark);
        // Waits until the new palette has arrived at the form; the memo's colours are read after
        // that.
        QTRY_COMPARE(form.palette().color(QPalette::Button), QColor(0x35, 0x35, 0x35));
        const QPalette plan = form.m_Plan->palette();
        // The memo lies on the colour of Window and Button, not on the darker Base of 0x2a, so the
        // contrast of its text is measured against 0x35.
        QCOMPARE(plan.color(QPalette::Base), QColor(0x35, 0x35, 0x35));
        QVERIFY2(ContrastRatio(plan.color(QPalette::Text), plan.color(QPalette::Base)) >= 4.5,
                 qPrintable(plan.color(QPalette::Text).name()));
        // The ticks: the strongest pixel of the slider's far band against the plate.
        for (const auto& [panel, slider, labels] :
             {std::tuple<QFrame*, QSlider*, QList<QLabel*>>{
                  form.pnl_GameSpeed, form.tb_GameSpeed, {form.Label4, form.Label5, form.Label6}},
              {form.pnl_MenuAnimation, form.bt_MenuAnimationSpeedFactor, {form.Label8, form.Label9}}}) {
            // The labels would be mistaken for ticks. The horizontal slider covers the rows 2 to
            // 26 of its panel, and its labels are designed to start in row 26.
            for (QLabel* l : labels)
                l->hide();
            const QImage image = panel->grab().toImage();
            for (QLabel* l : labels)
                l->show();
            const qreal scale = image.devicePixelRatio();
            const QColor plate = PlateColour(image, panel);
            // Ticks stand right of the upright slider and below the lying one, so the distance
            // from the groove grows with x in one case and with y in the other.
            const bool beside = slider->orientation() == Qt::Vertical;
            const QRect r = DeviceRect(slider->geometry(), scale);
            // The ticks are what lies furthest from the slider's groove.
            int farthest = -1;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixel(x, y) != plate.rgb()) farthest = qMax(farthest, beside ? x : y);
            // Looks at the outermost lines only: with farthest at 20 and scale 1 those are 19 and
            // 20. The strongest pixel counts because smoothing leaves paler ones beside it. If
            // nothing at all were painted, farthest would stay -1 and best would come out at 1,
            // still a failure.
            double best = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if ((beside ? x : y) > farthest - int(2 * scale))
                        best = qMax(best, ContrastRatio(image.pixelColor(x, y), plate));
            QVERIFY2(best >= 4.5, qPrintable(slider->objectName() + QStringLiteral(": %1").arg(best)));
        }
    }

    // Each picture button's key does its action with the focus elsewhere; the one on the
    // profiles page only while that page is open.
    void pictureButtonKeys() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        // Empties the record, so that the captions collected below come from the two keys alone.
        MsgBoxSeam::TakeBoxes();
        form->cbLang->setFocus();
        // The keys go to the language list, which has the focus, and must still reach the buttons'
        // actions.
        QTest::keyClick(form->cbLang, Qt::Key_F1);
        QTest::keyClick(form->cbLang, Qt::Key_I, Qt::AltModifier);
        QStringList captions;
        for (const ShownBox& box : MsgBoxSeam::TakeBoxes())
            captions << box.Caption;
        QCOMPARE(captions, (QStringList{"Hilfe zu MissionEdit", "Info"}));

        FolderDialogSeam::StartRecording();
        // cleanup() ends the recording of message boxes but not that of folder dialogs, so this
        // test has to end it itself.
        auto stop = qScopeGuard([] { FolderDialogSeam::StopRecording(); });
        // The answer has to be waiting before the key is sent, because the dialog is asked for
        // while keyClick() is still running.
        FolderDialogSeam::QueueAnswer(std::nullopt);
        QTest::keyClick(form->cbLang, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(FolderDialogSeam::TakeShown().size(), 1);

        // Alle erfüllt: nothing while another page is open, the last mission on its own page.
        form->pc->setCurrentWidget(form->ts_Mission);
        QListWidgetItem* item = form->lb_Profil->item(0);
        // A list's rows are painted on its viewport, and visualItemRect() counts from there, so
        // the click goes to the viewport and not to the list.
        QTest::mouseClick(form->lb_Profil->viewport(), Qt::LeftButton, {},
                          form->lb_Profil->visualItemRect(item).center());
        QVERIFY(form->sbAllMissions->isEnabled());
        const int before = form->cb_LastMission->currentIndex();
        // If the last mission were already chosen, the key could change nothing and both checks
        // that follow would prove nothing.
        QVERIFY(before < form->cb_LastMission->count() - 1);
        form->pc->setCurrentWidget(form->ts_Quelvaris);
        QTest::keyClick(form->cbLang, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(form->cb_LastMission->currentIndex(), before);
        form->pc->setCurrentWidget(form->ts_Mission);
        form->lb_Profil->setFocus();
        QTest::keyClick(form->lb_Profil, Qt::Key_A, Qt::AltModifier);
        QCOMPARE(form->cb_LastMission->currentIndex(), form->cb_LastMission->count() - 1);
        // The manual page lists each key.
        for (const PictureButtonKey& key : PictureButtonKeys())
            QVERIFY2(ManPage().contains(QStringLiteral(".B ") + QLatin1String(key.Keys)), key.Keys);
    }

    // What Qt draws itself is German too.
    void germanQtTexts() {
        auto form = std::make_unique<TForm1>();
        QStringList menu;
        // The caller owns the menu that createStandardContextMenu() returns, hence the unique_ptr.
        // The line edit is read-only, so cutting and pasting are not in the expected list.
        const std::unique_ptr<QMenu> context(form->edDir->createStandardContextMenu());
        for (const QAction* a : context->actions())
            if (!a->isSeparator()) menu << a->text();
        QCOMPARE(menu, (QStringList{"&Kopieren\tStrg+C", "Alles auswählen\tStrg+A"}));
        QStringList dialog;
        // Execute() does not return while the dialog is open, so the look inside is queued
        // beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!shown) return;
            for (const QLabel* l : shown->findChildren<QLabel*>())
                if (l->isVisible() && !l->text().isEmpty()) dialog << l->text();
            for (const QPushButton* b : shown->findChildren<QPushButton*>())
                if (b->isVisible()) dialog << b->text();
            // Closes the dialog as if cancelled; this is what lets Execute() return, with false.
            shown->reject();
        });
        TFolderDialog fd;
        fd.Title = QStringLiteral("Wo ist Quelvaris?");
        fd.Directory = QDir::tempPath();
        QVERIFY(!fd.Execute(form.get()));
        // Children are found in the order of the object tree, not of the layout. Sorting makes the
        // comparison independent of it and puts the text with the leading & first.
        dialog.sort();
        QCOMPARE(dialog,
                 (QStringList{"&Auswählen", "Abbrechen", "Dateien des Typs:", "Suchen in:", "Verzeichnis:"}));
    }

    // Return and keypad Enter click the focused push button.
    void returnClicks_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Five buttons with two keys give ten rows. Enter carries the keypad modifier, as it does
        // when it comes from a real keypad.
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
        // Set up before the first key, since a spy counts only what is emitted after its creation.
        QSignalSpy clicked(b, &QPushButton::clicked);
        // Answers the question that some of these buttons ask with No, so that the click has no
        // further effect on the window.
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
        // std::size() gives an unsigned value; the cast makes both sides one type, as QCOMPARE
        // requires.
        QCOMPARE(icon.availableSizes().size(), qsizetype(std::size(kAppIconSizes)));
        for (const int size : kAppIconSizes) {
            // The one argument replaces both places: size 48 gives 48x48/quelvaris-config.png
            // below the icon folder. A file that cannot be read gives an empty image and fails the
            // size check.
            const QImage installed(QStringLiteral(QV_ICON_DIR "/%1x%1/quelvaris-config.png").arg(size));
            QCOMPARE(installed.size(), QSize(size, size));
            // Images of different formats do not compare equal even with the same picture in them,
            // so both are brought to one format first.
            QCOMPARE(installed.convertToFormat(QImage::Format_ARGB32),
                     icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }

    // The window keeps its own drawing where the theme's icon is the package's own (hicolor),
    // and takes a theme's icon only where the theme in use draws one of its own.
    void themeIcon() {
        QTemporaryDir dir;
        // Writes a small icon theme with a single 48 pixel folder into the temporary directory. A
        // QVERIFY that fails in here marks the test as failed but leaves only the lambda.
        auto theme = [&](const char* name, const char* inherits, bool withIcon, QColor colour) {
            const QString root = dir.path() + u'/' + QLatin1String(name);
            QDir().mkpath(root + "/48x48/apps");
            QFile index(root + "/index.theme");
            QVERIFY(index.open(QIODevice::WriteOnly));
            index.write(QByteArray("[Icon Theme]\nName=") + name + "\nInherits=" + inherits +
                        "\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
            // The theme then exists and can be chosen, but has no drawing of its own and finds one
            // only through the theme it inherits from.
            if (!withIcon) return;
            QImage image(48, 48, QImage::Format_ARGB32);
            image.fill(colour);
            QVERIFY(image.save(root + "/48x48/apps/quelvaris-config.png"));
        };
        // The three colours tell the themes apart: a yellow icon would come from hicolor and a red
        // one from Anders.
        theme("hicolor", "", true, Qt::yellow);
        theme("Anders", "hicolor", true, Qt::red);
        theme("Leer", "hicolor", false, Qt::black);
        const QStringList paths = QIcon::themeSearchPaths();
        const QString name = QIcon::themeName();
        auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(name);
        });
        // Replaces the search paths instead of adding to them, so the icon themes installed on the
        // machine have no influence on the result.
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        QVERIFY(ThemeAppIcon().isNull());
        QIcon::setThemeName(QStringLiteral("Leer"));
        // Leer reaches a yellow icon by way of hicolor. That must not count as the theme's own, or
        // the window would give up its own drawing for it.
        QVERIFY(ThemeAppIcon().isNull());
        QIcon::setThemeName(QStringLiteral("Anders"));
        const QIcon own = ThemeAppIcon();
        QVERIFY(!own.isNull());
        // The image is filled with one colour, so a pixel from the middle is enough to name its
        // source.
        QCOMPARE(own.pixmap(48).toImage().pixelColor(24, 24), QColor(Qt::red));
    }

    void tabFromTheTabBarIntoThePage() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        QTabBar* bar = form->pc->tabBar();
        // Unlike the walk in focusOrder() this sends real Tab keys, so controls on pages that are
        // not open are passed over. The key goes to whatever has the focus at that moment,
        // beginning with the tab bar.
        auto walk = [&](int steps) {
            bar->setFocus();
            QStringList names;
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                names << QApplication::focusWidget()->objectName();
            }
            return names;
        };
        // Twelve controls of the page and then the first two buttons. The last two steps show that
        // the focus leaves the page at its end.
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
        // The change names what is taken out of a complete demo prefix; the other columns say what
        // the window shows after loading the rest. The caption carries the stamp in brackets in
        // every row but the one without the installation value.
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
        // Costs the window the one page that the file feeds; the other three are still offered.
        QTest::newRow("no controls.ini")
            << "no-controls" << stamped << path
            << QStringList{"Allgemein", "Profile und Missionen", "Planung"} << false << 1;
        // The path comes from the registry and is shown even though its folder is gone. This is
        // the one row with two messages.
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
        // The damage must be done after the demo prefix is written and before OpenWindow(), which
        // loads from it. The hive is written anew without any values, so the registry can still be
        // opened.
        if (change == "no-install") TestPrefix::write(p.root() + "/system.reg", HiveFile(true, "win64", ""));
        if (change == "no-options") QVERIFY(QFile::remove(GameDir(p) + "/Quelvaris.ini"));
        if (change == "no-controls") QVERIFY(QFile::remove(GameDir(p) + "/Resource/controls.ini"));
        if (change == "no-game") QVERIFY(QDir(GameDir(p)).removeRecursively());
        auto form = OpenWindow();
        QVERIFY(form->Activated());
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->edDir->text(), path);
        // An empty list of tabs stands for a hidden tab widget, and the same condition decides
        // below whether btOk and btQuelStd are enabled.
        QCOMPARE(form->pc->isVisible(), !tabs.isEmpty());
        if (!tabs.isEmpty()) QCOMPARE(TabTexts(form->pc), tabs);
        // Holds in the failing rows too: the first page is the current one even while the tab
        // widget is hidden.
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
        // The text must say that the load was broken off, in contrast to the missing profile name
        // in loadWithoutProfileName(), after which it goes on.
        QVERIFY(boxes[0].Text.endsWith(QStringLiteral("abgebrochen!")));
    }

    void loadWithoutProfileName() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // The user's hive keeps its language value and loses the profile name.
        TestPrefix::write(p.root() + "/user.reg", GameUserReg("\"Locale\"=\"German\"\n"));
        auto form = OpenWindow();
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Zugriff auf Registry [Profil-Name]"));
        QVERIFY(boxes[0].Text.endsWith(QStringLiteral("fortgesetzt...")));
        // The stamped caption and the hidden setup button show that the load went on to its end
        // after the message.
        QCOMPARE(form->windowTitle(), QStringLiteral("Quelvaris-Config [040617.1518]"));
        QVERIFY(form->btCreateReg->isHidden());
        QCOMPARE(RegData.ProfileName.Value, QString());
    }

    void loadRunsOnFirstActivationOnly() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        // Serves as a marker: a second load would write the installation path over it.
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
        // Gives the activation to another window and takes it back, so that the form is activated
        // a second time.
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(form.get());
        // That something does not happen cannot be waited for with QTRY, so the events get a short
        // fixed time to arrive before the text is compared.
        QTest::qWait(20);
        QCOMPARE(form->edDir->text(), QStringLiteral("unsaved"));
    }

    void reload() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        form->edDir->setText(QStringLiteral("unsaved"));
        form->pc->setCurrentWidget(form->ts_Plan);
        // The box is answered during the click, so the answer has to be queued before it.
        MsgBoxSeam::QueueAnswer(IdNo);
        QTest::mouseClick(form->btReload, Qt::LeftButton);
        auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Reload"));
        QCOMPARE(boxes[0].Text,
                 QStringLiteral(
                     "Achtung! ALLE veränderten Einstellungen werden verworfen und neu eingelesen. Weiter?"));
        QCOMPARE(boxes[0].Style, MsgYesNo);
        // After No both the marker text and the page must be untouched; the second round with Yes
        // brings the path back from the registry and returns to the first page.
        QCOMPARE(form->edDir->text(), QStringLiteral("unsaved"));
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form->btReload, Qt::LeftButton);
        QCOMPARE(MsgBoxSeam::TakeBoxes().size(), 1);
        QCOMPARE(form->edDir->text(), QStringLiteral("C:\\Games\\Quelvaris\\"));
        QCOMPARE(form->pc->currentWidget(), form->ts_Quelvaris);
        // indexOf() gives -1 for a page that is not in the tab widget, and isTabVisible(-1) is
        // false, so this holds for a page that was not added as well as for a hidden tab.
        QVERIFY(!form->pc->isTabVisible(form->pc->indexOf(form->ts_MissionEditHelp)));
    }

    void defaults() {
        {
            // Clicked before the first load: the pages are built for it.
            TForm1 fresh;
            // BuildPages() is left out on purpose of this case: the check boxes read below exist
            // only because the click had the pages built.
            MsgBoxSeam::QueueAnswer(IdYes);
            QTest::mouseClick(fresh.btQuelStd, Qt::LeftButton);
            QCOMPARE(MsgBoxSeam::TakeBoxes().size(), 1);
            QCOMPARE(fresh.cb_MainMenu->checkState(), Qt::Checked);
            QCOMPARE(fresh.cb_MissionEdit->checkState(), Qt::Unchecked);
        }
        TForm1 form;
        form.BuildPages();
        // Moves these controls away from their standard values, so that a button without any
        // effect could not pass.
        form.cb_MainMenu->setCheckState(Qt::PartiallyChecked);
        form.cb_MissionEdit->setCheckState(Qt::PartiallyChecked);
        form.cb_FullScreen->setCheckState(Qt::Unchecked);
        form.cb_ControlFpEnable->setCheckState(Qt::Checked);
        form.tb_GameSpeed->setValue(2);
        int moved = 0;
        // Counts the signals of both sliders. Standard takes the game speed from 2 to 1, which is
        // one signal; the animation slider is already at 1, and setting the same value again emits
        // nothing.
        connect(form.tb_GameSpeed, &QSlider::valueChanged, &form, [&] { ++moved; });
        connect(form.bt_MenuAnimationSpeedFactor, &QSlider::valueChanged, &form, [&] { ++moved; });
        MsgBoxSeam::QueueAnswer(IdNo);
        QTest::mouseClick(form.btQuelStd, Qt::LeftButton);
        QCOMPARE(form.cb_MainMenu->checkState(), Qt::PartiallyChecked);
        MsgBoxSeam::QueueAnswer(IdYes);
        QTest::mouseClick(form.btQuelStd, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        // One box for each click; index 1 is the one answered with Yes.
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
        form.BuildPages();
        form.show();
        // The grayed state is set by code only. From there clicks lead to checked, then to
        // unchecked and back to checked, without passing through grayed again.
        form.cb_StartSplash->setCheckState(Qt::PartiallyChecked);
        // The point lies near the left edge at half the height of 17, on the box itself. A click
        // in empty space right of the text would not count as one on the control.
        QTest::mouseClick(form.cb_StartSplash, Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(form.cb_StartSplash->checkState(), Qt::Checked);
        QTest::mouseClick(form.cb_StartSplash, Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(form.cb_StartSplash->checkState(), Qt::Unchecked);
        QTest::mouseClick(form.cb_StartSplash, Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(form.cb_StartSplash->checkState(), Qt::Checked);
    }

    void helpBox() {
        TForm1 form;
        form.BuildPages();
        QTest::mouseClick(form.sbMissionEditHelp, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Hilfe zu MissionEdit"));
        QCOMPARE(boxes[0].Style, MsgInfo);
        QVERIFY(
            boxes[0].Text.startsWith(QStringLiteral("MissionEdit-Tasten:\r\n1 = 1.Player (man selbst)\r\n")));
        QVERIFY(boxes[0].Text.endsWith(QStringLiteral("\r\n5. Gelände-Einflüsse (Geo)\r\n")));
        // The memo's 23 lines have 22 breaks between them, and the box ends its text with one
        // more. A plain \n in the text would not be counted.
        QCOMPARE(boxes[0].Text.count(QStringLiteral("\r\n")), 23);
        QVERIFY(boxes[0].Text.contains(QStringLiteral("\r\n\r\n^ = Anzeige")));
    }

    void closeWithoutQuestion() {
        TForm1 form;
        form.BuildPages();
        form.show();
        // A fresh box is unchecked, so this leaves an unsaved change in the window, and closing
        // must still not ask about it.
        form.cb_MainMenu->setCheckState(Qt::Checked);
        QTest::mouseClick(form.btCancel, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
    }
};

// Creates the QApplication that the widgets need and runs the slots. The class with Q_OBJECT is
// defined in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
