/*
 * Checks how key codes and action names from controls.ini become readable lines, first in the
 * plain functions and then in the window that shows them. The window tests write a demo prefix,
 * replace or remove its controls file where needed, and only then open the window, which reads key
 * names and sections while opening. Selecting a section reads the file again and fills lbKeys.
 * Message boxes are recorded instead of shown, so a test takes them and compares caption and text.
 */
#include "keys/keys.h"
#include "tools/tools.h"
#include "windowfixture.h"

#include <QTest>

namespace {

QString Controls(const TestPrefix& p) {
    return GameDir(p) + QStringLiteral("/Resource/controls.ini");
}
const QString kControlsWin = QStringLiteral("C:\\Games\\Quelvaris\\Resource\\controls.ini");

// Holds the special cases for viewer(): blanks around a key, a code in other case, empty bindings
// that must not be listed, and Fire declared twice, where the first text counts. That text is
// "Walk", also the name of an action that is not declared.
const QByteArray kFile = "[KEY]\r\n32=Space\r\n 13 = Enter \r\nA1=Pfeil\r\n\r\n"
                         "[Other]\r\nJump=32\r\nDuck=33\r\nEmpty=\r\nPoint= a1\r\n\r\n"
                         "[Declaration]\r\nJump=Springen\r\nFire=Walk\r\nFire=ignored\r\n\r\n"
                         "[main]\r\nJump=32\r\nWalk=32\r\nFire=99\r\nBlank=\r\n\r\n"
                         "[Camera]\r\nZoom=13\r\n";

// Sends a real click, so the window's own signals run. The rectangle is in viewport coordinates;
// the row must exist and the list must be on the current tab, which is why callers switch to
// ts_Control first.
void Select(TListBox* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void init() { StartWindowTest(); }
    // Runs after each test function and row, also after a failed one, so recording never carries
    // over into the next.
    void cleanup() { MsgBoxSeam::StopRecording(); }

    void rules_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("code known") << "code"
                                    << "32"
                                    << "Space (32)";
        // The code is trimmed and found without regard to case, but shown as typed: "a1" stays
        // lower case although the list has A1.
        QTest::newRow("code blanks and case") << "code"
                                              << " a1 "
                                              << "Pfeil (a1)";
        QTest::newRow("code unknown") << "code"
                                      << "33"
                                      << "(33) unknown";
        // A combination is looked up as one name and not split, so the known code 32 in it does
        // not help.
        QTest::newRow("combination not found") << "code"
                                               << "17+32"
                                               << "(17+32) unknown";
        // An empty code gives no "unknown" but an empty name and empty brackets, with the blank
        // between them kept.
        QTest::newRow("code empty") << "code"
                                    << ""
                                    << " ()";
        QTest::newRow("action declared") << "action"
                                         << "Jump "
                                         << "Springen";
        QTest::newRow("action undeclared") << "action"
                                           << "Walk"
                                           << "(Walk) ??";
        QTest::newRow("action empty") << "action"
                                      << ""
                                      << "";
    }
    void rules() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        const QStringList keys{"32=Space", "A1=Pfeil"};
        const QStringList decl{"jump=Springen"};
        QCOMPARE(kind == "code" ? KeyCodeText(input, keys) : ActionText(input, decl), shown);
    }

    void lookupAndSections() {
        QCOMPARE(LookupName({"a=1", "A=2", "b=x=y"}, "A"), QStringLiteral("1"));
        QCOMPARE(LookupName({"a=1", "b=x=y"}, "b"), QStringLiteral("x=y"));
        QCOMPARE(LookupName({"noeq", "a=1"}, "noeq"), QString());
        // Only the first match of each name is taken out: "Key" goes and the later "key" stays.
        QCOMPARE(BindingSections({"MAIN", "Key", "key", "DECLARATION", "Other"}),
                 (QStringList{"MAIN", "key", "Other"}));
        QVERIFY(IsMainSection("main"));
        QVERIFY(IsMainSection("MaIn"));
        QVERIFY(!IsMainSection(" main"));
        QVERIFY(!IsMainSection(QString::fromUtf16(u"ma\u0131n"))); // only a to z are raised
    }

    void viewer() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        TestPrefix::write(Controls(p), kFile);
        auto form = OpenWindow();
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        QVERIFY(form->pc->isTabVisible(form->pc->indexOf(form->ts_Control)));
        // [KEY] and [Declaration] supply names and are not offered for selection. The rest keep
        // the order of the file, which the row numbers below rely on.
        QCOMPARE(Items(form->lb), (QStringList{"Other", "main", "Camera"}));
        QCOMPARE(form->lb->currentRow(), -1);
        QCOMPARE(form->lbKeys->count(), 0);
        QCOMPARE(form->KeyNameList, (QStringList{"32=Space", "13=Enter", "A1=Pfeil"}));
        form->pc->setCurrentWidget(form->ts_Control);

        Select(form->lb, 0);
        // Empty= has no line. An ordinary section shows its action names as they are; declared
        // texts and the second blank after "=" appear for the main section only.
        QCOMPARE(Items(form->lbKeys),
                 (QStringList{"Jump = Space (32)", "Duck = (33) unknown", "Point = Pfeil (a1)"}));
        // The keyboard selects as well.
        form->lb->setFocus();
        QTest::keyClick(form->lb, Qt::Key_Down);
        QCOMPARE(Items(form->lbKeys),
                 (QStringList{"Springen =  Space (32)", "(Walk) ?? =  Space (32)", "Walk =  (99) unknown"}));
        QTest::keyClick(form->lb, Qt::Key_Down);
        QCOMPARE(Items(form->lbKeys), QStringList{"Zoom = Enter (13)"});

        // Another section's edit shows at the next selection, without a reload.
        QByteArray edited = kFile;
        edited.replace("Zoom=13", "Zoom=32\r\nTilt=13");
        TestPrefix::write(Controls(p), edited);
        // Two presses of Down have already made row 2 current, so the row does not change here.
        // The click itself has to read the file again, or Tilt would be missing.
        Select(form->lb, 2);
        QCOMPARE(Items(form->lbKeys), (QStringList{"Zoom = Space (32)", "Tilt = Enter (13)"}));

        // The file removed after the load.
        QFile::remove(Controls(p));
        Select(form->lb, 1);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("ShowKeys"));
        QCOMPARE(boxes[0].Text, QStringLiteral("Ini-Datei nicht vorhanden:\r") + kControlsWin);
        QCOMPARE(boxes[0].Style, MsgError);
        // The lines of the section shown before must go as well, or they would seem to belong to
        // the one that could not be read.
        QCOMPARE(form->lbKeys->count(), 0);
    }

    void mainInAnyCase_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("main") << QByteArray("main");
        QTest::newRow("Main") << QByteArray("Main");
        QTest::newRow("MAIN") << QByteArray("MAIN");
    }
    void mainInAnyCase() {
        QFETCH(QByteArray, name);
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        TestPrefix::write(Controls(p),
                          "[key]\n32=Space\n[declaration]\nJump=Springen\n[" + name + "]\nJump=32\n");
        auto form = OpenWindow();
        form->pc->setCurrentWidget(form->ts_Control);
        // Row 0 is the section under test because [key] and [declaration] are left out of the
        // list.
        Select(form->lb, 0);
        QCOMPARE(Items(form->lbKeys), QStringList{"Springen =  Space (32)"});
    }

    void missingFileAtLoad() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QFile::remove(Controls(p));
        auto form = OpenWindow();
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("GetKeys"));
        QCOMPARE(boxes[0].Text, QStringLiteral("Ini-Datei nicht vorhanden:\r") + kControlsWin);
        QVERIFY(form->pc->isVisible());
        // A missing file costs the window its controls tab but does not keep it from opening with
        // the other three.
        QCOMPARE(TabTexts(form->pc), (QStringList{"Allgemein", "Profile und Missionen", "Planung"}));
        QCOMPARE(form->lb->count(), 0);
        QVERIFY(form->KeyNameList.isEmpty());
        QVERIFY(form->SectionList.isEmpty());
    }

    void demoShowsEveryForm() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        form->pc->setCurrentWidget(form->ts_Control);
        QCOMPARE(Items(form->lb), (QStringList{"MAIN", "Camera", "Building", "Units"}));
        Select(form->lb, 0);
        const QStringList main = Items(form->lbKeys);
        // The demo's own file is used unchanged. One line is checked for each form: declared
        // action, undeclared action, unknown code and, further down, a section other than the main
        // one.
        QVERIFY(main.contains("Springen =  Leertaste (32)"));
        QVERIFY(main.contains("(Screenshot) ?? =  F12 (123)"));
        QVERIFY(main.contains("(Console) ?? =  (220) unknown"));
        Select(form->lb, 2);
        QVERIFY(Items(form->lbKeys).contains("Repair = (82) unknown"));
    }
};

// Unlike the ini tests, these open widgets and therefore need the full application object.
QTEST_MAIN(TestKeys)
#include "test_keys.moc"
