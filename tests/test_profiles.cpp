/*
 * Checks how save-game profiles and missions are listed, shown, edited and written back, both
 * through the window and through the functions behind it. A window case lays out a demo prefix,
 * changes its files, opens the window and then acts on it with clicks and keys. It afterwards
 * compares the widgets, the global Profiles table, the recorded message boxes and the bytes of the
 * data files. The files have to be in place before OpenWindow(), since the lists are expected to
 * be filled when it returns. Profiles and RegData outlive a case, so cases that skip the window
 * set them up by hand.
 */
#include "hivefixture.h"
#include "profiles/profiles.h"
#include "registry/gamepaths.h"
#include "registry/regbindings.h"
#include "tools/tools.h"
#include "winapi/findfile.h"
#include "windowfixture.h"

#include <QTest>

namespace {

// The result ends in a slash, so callers append a folder name directly.
QString Saves(const TestPrefix& p) {
    return GameDir(p) + QStringLiteral("/Resource/Saves/");
}

// A null array makes a folder without a data file. The test is isNull(), not isEmpty(), so an
// empty but non-null array would still write a file of size 0.
void MakeProfile(const TestPrefix& p, const QString& dir, const QByteArray& data) {
    if (data.isNull())
        QDir().mkpath(Saves(p) + dir);
    else
        TestPrefix::write(Saves(p) + dir + QStringLiteral("/data"), data);
}

// The comment line, the CRLF ends and the [Stats] section are there to be preserved: after a save
// the whole file is compared with Data() for the new number, so Data("Anna", 4) must become
// exactly Data("Anna", 2).
QByteArray Data(const QByteArray& name, int number) {
    return "; profile\r\n[General]\r\nname=" + name + "\r\nlastMissionNumber=" + QByteArray::number(number) +
           "\r\n\r\n[Stats]\r\nplayTime=10\r\n";
}

// Profile folders in the order the directory gives them.
QStringList FolderOrder(const TestPrefix&) {
    // The rows of the window follow the directory's order, which differs between file systems, so
    // cases look up a folder's row here instead of assuming one.
    QStringList dirs;
    // The attributes are compared for equality, not tested for a bit: a hidden or read-only folder
    // carries a further bit and drops out. The path is fixed, so the test prefix must be the one
    // in use.
    for (const FindEntry& e :
         FindFiles(QStringLiteral("C:\\Games\\Quelvaris\\Resource\\Saves\\*.*"), faDirectory))
        if (e.Attr == faDirectory && e.Name != QStringLiteral(".") && e.Name != QStringLiteral(".."))
            dirs << e.Name;
    return dirs;
}

// The tab is brought to the front first, because the click goes to the place where the row is laid
// out. The row must exist: item() gives null for one out of range.
void SelectProfile(TForm1* form, int row) {
    form->pc->setCurrentWidget(form->ts_Mission);
    QListWidgetItem* item = form->lb_Profil->item(row);
    QTest::mouseClick(form->lb_Profil->viewport(), Qt::LeftButton, {},
                      form->lb_Profil->visualItemRect(item).center());
}

// Picks a catalogue item as the user does: opens the list and chooses with the keyboard.
void PickMission(TForm1* form, int index) {
    // The index must lie within the list and the list must be enabled. Otherwise a key press
    // changes nothing and the loops below never end.
    QComboBox* c = form->cb_LastMission;
    c->setFocus();
    // Of the two loops at most one runs. From "no selection" (-1) to index 1 it takes two presses
    // of Down.
    while (c->currentIndex() < index)
        QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > index)
        QTest::keyClick(c, Qt::Key_Up);
}

} // namespace

// Cases that need files build their own prefix, so none depends on the files of another. Qt runs
// init() and cleanup() around every data row, not just around every function.
class TestProfiles : public QObject {
    Q_OBJECT
private slots:
    void init() { StartWindowTest(); }
    void cleanup() {
        MsgBoxSeam::StopRecording();
        // catalogueOrder() changes the default locale, and a failed comparison returns from it at
        // once. Resetting it here keeps such a failure out of the cases that follow.
        QLocale::setDefault(QLocale::c());
    }

    // The rows fix the rule by example: the extension goes, and if the first two characters read
    // as a number, " - " is put after them. Any other name stays as it is.
    void displayName_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("number") << "12Abc.spg"
                                << "12 - Abc";
        QTest::newRow("00") << "00Abc.spg"
                            << "00 - Abc";
        // With a single character before the extension there is nothing left after the number, but
        // the separator is still added, with its trailing blank.
        QTest::newRow("short") << "7.spg"
                               << "7 - ";
        QTest::newRow("two digits only") << "12"
                                         << "12 - ";
        QTest::newRow("tutorial") << "Tutorial.spg"
                                  << "Tutorial";
        QTest::newRow("no number") << "Abc.spg"
                                   << "Abc";
        // Without a leading "$" the letter is no digit, so "0a" is no number and the name stays
        // whole.
        QTest::newRow("0a") << "0aAbc.spg"
                            << "0aAbc";
        // "-1" would read as a number, yet a negative one gets no separator.
        QTest::newRow("-1") << "-1Abc.spg"
                            << "-1Abc";
        QTest::newRow("only extension") << ".spg"
                                        << "";
        // The separator is added without looking at what follows: "01" + " - " + " - Abc" gives
        // two dashes with two blanks between them.
        QTest::newRow("second dash") << "01 - Abc.spg"
                                     << "01 -  - Abc";
        // The last dot ends the name: "03a.b.spg" becomes "03a.b" and then "03 - a.b".
        QTest::newRow("last dot") << "03a.b.spg"
                                  << "03 - a.b";
        // "$" introduces a hexadecimal number, so "$1" passes as the two-character number and is
        // shown as written, not converted.
        QTest::newRow("hex digits") << "$1x.spg"
                                    << "$1 - x";
    }
    void displayName() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QCOMPARE(MissionDisplayName(file), text);
    }

    // Two rules are covered: the first item that reads "tutorial" in any letter case moves to the
    // top, and the remaining ones follow in word order, whatever the letter case.
    void catalogueOrder_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("tutorial first") << QStringList{"Abc", "01 - X", "tutorial", "00 - Y"}
                                        << QStringList{"tutorial", "00 - Y", "01 - X", "Abc"};
        QTest::newRow("case ignored") << QStringList{"ABD", "abc", "Abe"} << QStringList{"abc", "ABD", "Abe"};
        // One item is moved up; the other spelling is sorted like any word, here after "b".
        QTest::newRow("first tutorial only")
            << QStringList{"b", "TUTORIAL", "Tutorial"} << QStringList{"TUTORIAL", "b", "Tutorial"};
        QTest::newRow("no tutorial") << QStringList{"b", "a"} << QStringList{"a", "b"};
        // The word sort: hyphens and apostrophes carry no weight.
        QTest::newRow("hyphen inside a word") << QStringList{"11 - Nebel-Wald", "11 - Nebelsee"}
                                              << QStringList{"11 - Nebelsee", "11 - Nebel-Wald"};
        // "-1Abc" counts as "1Abc" and so lands behind "01" and "02"; a hyphen with a weight of
        // its own could put it first.
        QTest::newRow("leading hyphen")
            << QStringList{"02 - Z", "-1Abc", "01 - A"} << QStringList{"01 - A", "02 - Z", "-1Abc"};
        // Without the apostrophe "ONeil" is compared with "Orks Tal", and n comes before r.
        QTest::newRow("apostrophe") << QStringList{"Orks Tal", "O'Neil"} << QStringList{"O'Neil", "Orks Tal"};
        // Hyphens, apostrophes and dashes tell equal texts apart, after those without them.
        QTest::newRow("equal but for a hyphen")
            << QStringList{"co-op", "coop"} << QStringList{"coop", "co-op"};
        QTest::newRow("equal but for an apostrophe")
            << QStringList{"O'Brien", "OBrien"} << QStringList{"OBrien", "O'Brien"};
        // With the dashes left out the texts are "ab", "ac" and "ab". The bare "ab" wins the tie
        // with the dashed one, and "ac" comes last.
        QTest::newRow("an en dash like a hyphen") << QStringList{QString::fromUtf8("a–b"), "a-c", "ab"}
                                                  << QStringList{"ab", QString::fromUtf8("a–b"), "a-c"};
        QTest::newRow("symbols") << QStringList{"_a", "(a", ".a", "&a", "#a", "[a"}
                                 << QStringList{"#a", "&a", "(a", ".a", "[a", "_a"};
        // Þorn stands where "Thorn" would, before Tor, and Ðal directly after Dal. By character
        // code both would come after Tor.
        QTest::newRow("letters of other kinds") << QString::fromUtf8("Þorn|Ðal|½|µm|Tor|Dal|1").split(u'|')
                                                << QString::fromUtf8("µm|½|1|Dal|Ðal|Þorn|Tor").split(u'|');
        // Ü sorts as U, between Turm and Vase. By character code it would come after Zacke.
        QTest::newRow("umlaut with its letter")
            << QStringList{"Zacke", "Übung", "Turm", "Vase"} << QStringList{"Turm", "Übung", "Vase", "Zacke"};
    }
    void catalogueOrder() {
        QFETCH(QStringList, items);
        QFETCH(QStringList, ordered);
        // The same expectation holds under both default locales, so the order of the missions does
        // not depend on the user's language settings.
        for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
            // A C/POSIX locale sorts as the game's platform does without one.
            QLocale::setDefault(locale);
            QStringList sorted = items;
            OrderMissionCatalogue(sorted);
            // contains() respects letter case, so this leaves out the one row that holds
            // "Tutorial" in that spelling; its outcome is checked more loosely below.
            if (!ordered.contains("Tutorial")) QCOMPARE(sorted, ordered);
        }
        // Sorts once more in place, now under the C locale that the loop set last.
        OrderMissionCatalogue(items);
        if (ordered.contains("Tutorial") && ordered.contains("TUTORIAL")) {
            // Equal items may end in either order; the first moves to the top.
            QCOMPARE(items[1], QStringLiteral("b"));
            QVERIFY(items[0].compare("tutorial", Qt::CaseInsensitive) == 0);
        } else {
            QCOMPARE(items, ordered);
        }
    }

    void missionList() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // A directory whose name ends like a mission file. It is missing from the expected list
        // below, so the extension alone is not enough.
        QDir().mkpath(GameDir(p) + "/Resource/Missions/Ordner.spg");
        auto form = OpenWindow();
        // ".Bonus" comes before the numbered missions because a dot, unlike a hyphen, has weight
        // in the sort and precedes digits.
        QCOMPARE(Items(form->cb_LastMission),
                 (QStringList{"Tutorial", ".Bonus", "01 - Ankunft", "02 - Der Pass", "03 - Nebelwald",
                              "04 - Die Mine", "05 - Belagerung", "06 - Flusslauf", "07 - Eisfelder",
                              "08 - Die Festung", "09 - Sturm", "10 - Finale"}));
        QCOMPARE(form->cb_LastMission->maxVisibleItems(), 12);
        // Filling the list selects nothing; a mission is shown once a profile is selected.
        QCOMPARE(form->cb_LastMission->currentIndex(), -1);
        // The second filling finds no folder. The twelve old items must go, the drop-down height
        // follows the count down to 0, and no message box appears.
        QDir(GameDir(p) + "/Resource/Missions").removeRecursively();
        form->FillMissionList();
        QCOMPARE(form->cb_LastMission->count(), 0);
        QCOMPARE(form->cb_LastMission->maxVisibleItems(), 0);
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
    }

    // Seven folders and one file cover the ways an entry can be kept, skipped or found incomplete.
    void profilesListed() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QDir(Saves(p)).removeRecursively();
        MakeProfile(p, "Alpha", Data("Anna", 2));
        MakeProfile(p, "Beta", Data("Bert", -3));
        MakeProfile(p, "Locked", Data("Lena", 1));
        // Without write permission the folder counts as read-only, so its attributes are more than
        // faDirectory and it is not listed.
        TestPrefix::setMode(Saves(p) + "Locked", 0555);
        MakeProfile(p, ".hidden", Data("Hugo", 1));
        MakeProfile(p, "Gamma", Data("Gina", 99));
        MakeProfile(p, "Empty", QByteArray());
        TestPrefix::write(Saves(p) + "notes.txt", "a file");
        // The name is stored in lower case here and as "Bert" in the profile, to show that the
        // start profile is matched without regard to case.
        TestPrefix::write(p.root() + "/user.reg",
                          GameUserReg("\"Locale\"=\"German\"\n\"ProfileName\"=\"bert\"\n"));
        auto form = OpenWindow();

        const QStringList order = FolderOrder(p);
        // Alpha, Beta, Gamma and Empty remain. Locked, .hidden and the plain file notes.txt are
        // gone.
        QCOMPARE(order.size(), 4);
        QStringList expected;
        for (const QString& dir : order)
            expected << (dir == "Alpha" ? "Anna" : dir == "Beta" ? "Bert" : dir == "Gamma" ? "Gina" : "");
        QCOMPARE(Items(form->lb_Profil), expected);
        QCOMPARE(Items(form->cb_Profil), expected);
        QCOMPARE(form->lb_Profil->currentRow(), -1);
        QCOMPARE(form->cb_Profil->currentText(), QStringLiteral("Bert")); // the registry's name, any case

        const QString missing = "C:\\Games\\Quelvaris\\Resource\\Saves\\Empty\\data";
        const auto boxes = MsgBoxSeam::TakeBoxes();
        // Name and number are read separately, so the one folder without a data file causes two
        // boxes.
        QCOMPARE(boxes.size(), 2);
        for (const ShownBox& b : boxes) {
            QCOMPARE(b.Caption, QStringLiteral("GetFromIni()"));
            QCOMPARE(b.Text, QStringLiteral("Ini-Datei nicht vorhanden:\r") + missing);
            QCOMPARE(b.Style, MsgError);
        }
        const int empty = order.indexOf("Empty");
        QCOMPARE(Profiles[empty].Directory, QStringLiteral("Empty"));
        QCOMPARE(Profiles[empty].CurrentNumber, 0);
        // The file holds -3; the sign is dropped when the number is loaded.
        QCOMPARE(Profiles[order.indexOf("Beta")].LoadedNumber, 3);

        // Nothing selected: no editing.
        QVERIFY(!form->cb_LastMission->isEnabled());
        QVERIFY(!form->sbAllMissions->isEnabled());
        QCOMPARE(form->cb_LastMission->palette().color(QPalette::Base),
                 form->palette().color(QPalette::Button));

        SelectProfile(form.get(), order.indexOf("Gamma"));
        QVERIFY(form->cb_LastMission->isEnabled());
        QCOMPARE(form->cb_LastMission->palette().color(QPalette::Base),
                 form->palette().color(QPalette::Base));
        QCOMPARE(form->cb_LastMission->currentIndex(),
                 form->cb_LastMission->count() - 1);                  // 99 shows the last
        QCOMPARE(Profiles[order.indexOf("Gamma")].CurrentNumber, 99); // and stays 99

        // The arrow keys select like the mouse.
        form->lb_Profil->setFocus();
        // Starts on a row other than Beta's, set from code, so that the key press below has a
        // neighbour to move to.
        form->lb_Profil->setCurrentRow(order.indexOf("Beta") == 0 ? 1 : 0);
        const int before = form->lb_Profil->currentRow();
        QTest::keyClick(form->lb_Profil, before == 0 ? Qt::Key_Down : Qt::Key_Up);
        const int row = form->lb_Profil->currentRow();
        // The index is the number less one, held within the twelve missions: 3 gives 2, 99 gives
        // 11 and 0 gives 0.
        QCOMPARE(form->cb_LastMission->currentIndex(), qBound(0, Profiles[row].CurrentNumber - 1, 11));
    }

    // The stored text becomes a number of 0 or more, and no text is an error: leading digits
    // count, and a text without them gives 0.
    void profileRules_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << "7" << 7;
        QTest::newRow("negative") << "-7" << 7;
        QTest::newRow("blanks") << " 12 " << 12;
        QTest::newRow("hex") << "$1F" << 31;
        // Unlike the number in a mission's file name, a stored number may be followed by text,
        // which is ignored.
        QTest::newRow("digits then text") << "3a" << 3;
        QTest::newRow("text") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        // Its absolute value has no 32-bit form: it stays the largest number, no overflow.
        QTest::newRow("lowest") << "-2147483648" << 2147483647;
        // The same 32 bits as the row above, written in hexadecimal.
        QTest::newRow("lowest as hex") << "$80000000" << 2147483647;
        QTest::newRow("highest") << "2147483647" << 2147483647;
    }
    void profileRules() {
        QFETCH(QString, stored);
        QFETCH(int, number);
        QCOMPARE(ProfileNumber(stored), number);
    }

    // A folder is accepted when its attributes are exactly faDirectory and it is neither "." nor
    // "..". Characters that Windows forbids in names do not matter at this point.
    void profileFoldersAndSlots() {
        QVERIFY(IsProfileFolder("Anna", faDirectory));
        QVERIFY(!IsProfileFolder(".", faDirectory));
        QVERIFY(!IsProfileFolder("..", faDirectory));
        QVERIFY(!IsProfileFolder(".versteckt", faDirectory | faHidden));
        QVERIFY(!IsProfileFolder("nur-lesen", faDirectory | faReadOnly));
        QVERIFY(!IsProfileFolder("datei", faArchive));
        // Listed as the game lists it; its data path is refused instead (see below).
        QVERIFY(IsProfileFolder("a\\..\\..\\x", faDirectory));
        QVERIFY(IsProfileFolder("Frage?", faDirectory));
        // Slots run from 0 to 50; folders found after that share the last slot.
        QCOMPARE(ProfileSlot(0), 0);
        QCOMPARE(ProfileSlot(50), 50);
        QCOMPARE(ProfileSlot(51), 50);
        QCOMPARE(ProfileSlot(52), 50);
    }

    // Folders 50, 51 and 52 land in slot 50 one after the other, so the last one found remains
    // there. Slot 49 shows that the entries before it are untouched.
    void fiftyThreeFolders() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QDir(Saves(p)).removeRecursively();
        for (int i = 0; i < 53; ++i)
            MakeProfile(p, QStringLiteral("P%1").arg(i), Data("Spieler " + QByteArray::number(i), i));
        auto form = OpenWindow();
        const QStringList order = FolderOrder(p);
        QCOMPARE(form->lb_Profil->count(), 51);
        QCOMPARE(Profiles[50].Directory, order[52]);
        QCOMPARE(form->lb_Profil->item(50)->text(), QStringLiteral("Spieler ") + order[52].mid(1));
        QCOMPARE(form->lb_Profil->item(49)->text(), QStringLiteral("Spieler ") + order[49].mid(1));
    }

    // Edits several profiles in one session and saves them together. Two share a name and one has
    // none, so the edits must go by row, never by name.
    void editAndSave() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QDir(Saves(p)).removeRecursively();
        MakeProfile(p, "A", Data("Anna", 4));
        MakeProfile(p, "B", Data("Kai", 0));
        MakeProfile(p, "C", Data("Kai", 7));
        MakeProfile(p, "D", Data("", 5)); // "name=" left empty
        MakeProfile(p, "E", Data("Eva", 2));
        auto form = OpenWindow();
        const QStringList order = FolderOrder(p);
        auto rowOf = [&](const char* dir) { return int(order.indexOf(QString::fromLatin1(dir))); };
        const QByteArray d = TestPrefix::read(Saves(p) + "D/data");

        // Anna: a mission picked in the list.
        SelectProfile(form.get(), rowOf("A"));
        QCOMPARE(form->cb_LastMission->currentIndex(), 3);
        // Index 1 is the second mission and is stored as number 2.
        PickMission(form.get(), 1);
        QCOMPARE(Profiles[rowOf("A")].CurrentNumber, 2);
        // The second "Kai": changed through its own line, not through the first of that name.
        SelectProfile(form.get(), rowOf("C"));
        QCOMPARE(form->cb_LastMission->currentIndex(), 6);
        // The button sets the number to the size of the catalogue, twelve in the demo prefix.
        QTest::mouseClick(form->sbAllMissions, Qt::LeftButton);
        QCOMPARE(Profiles[rowOf("C")].CurrentNumber, 12);
        QCOMPARE(Profiles[rowOf("B")].CurrentNumber, 0);
        // And the other "Kai" through its line: whichever of the two comes second is still its own.
        SelectProfile(form.get(), rowOf("B"));
        // Number 0 has no mission of its own and is shown as the first one.
        QCOMPARE(form->cb_LastMission->currentIndex(), 0);
        PickMission(form.get(), 2);
        QCOMPARE(Profiles[rowOf("B")].CurrentNumber, 3);
        QCOMPARE(Profiles[rowOf("C")].CurrentNumber, 12);
        // Eva, which may come after the profile without a name.
        SelectProfile(form.get(), rowOf("E"));
        PickMission(form.get(), 4);
        // The profile without a name keeps its number; selecting it shows it.
        SelectProfile(form.get(), rowOf("D"));
        QCOMPARE(form->cb_LastMission->currentIndex(), 4);

        // The files are written at this point, and the comparisons cover them whole: the number
        // changes and the other bytes stay.
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        QCOMPARE(TestPrefix::read(Saves(p) + "A/data"), Data("Anna", 2));
        QCOMPARE(TestPrefix::read(Saves(p) + "B/data"), Data("Kai", 3));
        QCOMPARE(TestPrefix::read(Saves(p) + "C/data"), Data("Kai", 12));
        QCOMPARE(TestPrefix::read(Saves(p) + "D/data"), d);
        QCOMPARE(TestPrefix::read(Saves(p) + "E/data"), Data("Eva", 5));
    }

    // Fills the table by hand, without a window, to see that SaveProfiles() skips entries without
    // a name and still reaches the ones behind them.
    void saveGoesOnPastNamelessEntries() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // Nothing reads the registry in this case, so the install path that leads to the saves
        // folder is set directly.
        RegData.InstallPath.Value = QStringLiteral("C:\\Games\\Quelvaris");
        ResetProfiles();
        // The two numbers of an entry differ in all three lines, so each looks edited and the name
        // decides whether it is written.
        Profiles[0] = {QString(), QStringLiteral("Gone"), 0, 3}; // a folder without data file
        // A name made of a blank counts as no name, so this file must keep its bytes.
        Profiles[1] = {QStringLiteral(" "), QStringLiteral("Profil1"), 4, 9};
        Profiles[2] = {QStringLiteral("Kai"), QStringLiteral("Profil3"), 0, 6};
        const QByteArray anna = TestPrefix::read(Saves(p) + "Profil1/data");
        SaveProfiles();
        QVERIFY(TestPrefix::read(Saves(p) + "Profil3/data").contains("lastMissionNumber=6\r\n"));
        QCOMPARE(TestPrefix::read(Saves(p) + "Profil1/data"), anna);
        QVERIFY(!QFileInfo::exists(Saves(p) + "Gone"));
    }

    // The largest number is far beyond the catalogue, so the last mission is shown. As nothing was
    // picked, OK must leave the negative number in the file as it is.
    void lowestNumberShowsLastMission() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QDir(Saves(p)).removeRecursively();
        MakeProfile(p, "P", "[General]\r\nname=Tief\r\nlastMissionNumber=-2147483648\r\n");
        auto form = OpenWindow();
        SelectProfile(form.get(), 0);
        QCOMPARE(form->cb_LastMission->currentIndex(), form->cb_LastMission->count() - 1);
        const QByteArray before = TestPrefix::read(Saves(p) + "P/data");
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QCOMPARE(TestPrefix::read(Saves(p) + "P/data"), before);
    }

    void namelessProfileCannotBeChanged() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QDir(Saves(p)).removeRecursively();
        MakeProfile(p, "A", "[General]\r\nname=\r\nlastMissionNumber=4\r\n");
        MakeProfile(p, "B", Data("Kai", 2));
        auto form = OpenWindow();
        // The directory's order decides which of the two comes first, so the row is looked up; 1 -
        // nameless is then the other one.
        const int nameless = Profiles[0].Name.isEmpty() ? 0 : 1;
        SelectProfile(form.get(), nameless);
        QCOMPARE(form->cb_LastMission->currentIndex(), 3); // its number is shown
        QVERIFY(!form->cb_LastMission->isEnabled());
        QVERIFY(!form->sbAllMissions->isEnabled());
        SelectProfile(form.get(), 1 - nameless);
        QVERIFY(form->cb_LastMission->isEnabled());
        QVERIFY(form->sbAllMissions->isEnabled());
    }

    void foldersThatAreNoWindowsNames() {
        // Each takes its slot, as in the game's list. A folder name with a backslash would lead
        // the data path out of the saves folder: its data is not read. Wine refuses a path with
        // a question mark: the data file is missing, as for the game.
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        QDir(Saves(p)).removeRecursively();
        MakeProfile(p, "Kai", Data("Kai", 2));
        // On Linux a backslash is an ordinary character, so this makes one folder with a long
        // name.
        MakeProfile(p, "a\\..\\..\\..\\..\\..\\Outside", QByteArray());
        MakeProfile(p, "Frage?", Data("Frage", 1));
        const QByteArray outside = Data("Fremd", 5);
        // Read as a Windows path, the five ".." lead from Saves\\a up past Saves, Resource,
        // Quelvaris and Games to the root of C:, so "Outside" would be this folder.
        TestPrefix::write(p.driveC() + "/Outside/data", outside);
        auto form = OpenWindow();
        QCOMPARE(Items(form->lb_Profil), (QStringList{"", "", "Kai"}));
        const QList<ShownBox> boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 2); // one for each value read, as for any missing data file
        for (const ShownBox& box : boxes)
            QVERIFY2(box.Text.startsWith(QStringLiteral("Ini-Datei nicht vorhanden:\r")) &&
                         box.Text.endsWith(QStringLiteral("\\Frage?\\data")),
                     qPrintable(box.Text));
        // The second half tests the save alone, with an entry that has a name and differing
        // numbers and so would be written if its path were accepted.
        ResetProfiles();
        RegData.InstallPath.Value = QStringLiteral("C:\\Games\\Quelvaris");
        Profiles[0] = {QStringLiteral("Fremd"), QStringLiteral("a\\..\\..\\..\\..\\..\\Outside"), 5, 9};
        SaveProfiles();
        QCOMPARE(TestPrefix::read(p.driveC() + "/Outside/data"), outside);
        QCOMPARE(ProfileDataPath(Profiles[0].Directory), QString());
    }

    // Showing the first mission for number 0 must not turn it into 1: selecting the profile and
    // pressing OK leaves both the table and the file alone.
    void numberZeroStaysUntilPicked() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        const int kai = int(Items(form->lb_Profil).indexOf("Kai"));
        SelectProfile(form.get(), kai);
        QCOMPARE(form->cb_LastMission->currentIndex(), 0);
        QCOMPARE(Profiles[kai].CurrentNumber, 0);
        const QByteArray before = TestPrefix::read(Saves(p) + "Profil3/data");
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QCOMPARE(TestPrefix::read(Saves(p) + "Profil3/data"), before);
    }

    void emptyCatalogueLocksEditing() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        // Without missions there is nothing to choose, so selecting a profile, which normally
        // unlocks the controls, leaves them locked.
        QDir(GameDir(p) + "/Resource/Missions").removeRecursively();
        auto form = OpenWindow();
        SelectProfile(form.get(), 0);
        QVERIFY(!form->cb_LastMission->isEnabled());
        QVERIFY(!form->sbAllMissions->isEnabled());
    }

    void writeProtectedProfile() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        // Gives the profiles number 12 first, so that there is something to write when the save
        // stops at the first one.
        for (int row = 0; row < form->lb_Profil->count(); ++row) {
            SelectProfile(form.get(), row);
            QTest::mouseClick(form->sbAllMissions, Qt::LeftButton);
        }
        const int first = 0;
        const QString dir = Profiles[first].Directory;
        TestPrefix::setMode(Saves(p) + dir + "/data", 0444);
        const QByteArray before = TestPrefix::read(Saves(p) + dir + "/data");
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        // One box, not one per profile: the save ends at the first file it cannot write.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Quelvaris-Config"));
        QCOMPARE(boxes[0].Text, "nach C:\\Games\\Quelvaris\\Resource\\Saves\\" + dir +
                                    "\\data kann nicht geschrieben werden.");
        QCOMPARE(boxes[0].Style, MsgError);
        QCOMPARE(TestPrefix::read(Saves(p) + dir + "/data"), before);
        // Later entries are not written; the table keeps its values for the next try.
        QVERIFY(
            !TestPrefix::read(Saves(p) + Profiles[1].Directory + "/data").contains("lastMissionNumber=12"));
        QCOMPARE(Profiles[1].CurrentNumber, 12);
        QVERIFY(form->isVisible());
        // With the permission back, the same button finishes the save from the values still in the
        // table.
        TestPrefix::setMode(Saves(p) + dir + "/data", 0644);
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QVERIFY(
            TestPrefix::read(Saves(p) + Profiles[1].Directory + "/data").contains("lastMissionNumber=12"));
    }

    void saveWithoutOptionsFileStillSavesProfiles() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        const int anna = int(Items(form->lb_Profil).indexOf("Anna"));
        SelectProfile(form.get(), anna);
        PickMission(form.get(), 6);
        // Changes a registry value too, so that the check of user.reg below shows a skipped write
        // and not merely an unchanged value.
        RegData.Locale.Value = QStringLiteral("French");
        QFile::remove(GameDir(p) + "/Quelvaris.ini");
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Fehler"));
        QCOMPARE(boxes[0].Text,
                 QStringLiteral("Ini-Datei nicht gefunden: C:\\Games\\Quelvaris\\Quelvaris.ini"));
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user); // no registry write
        // The missing options file stops the registry values but not the profiles: index 6 was
        // picked, so 7 is stored.
        QVERIFY(TestPrefix::read(Saves(p) + "Profil1/data").contains("lastMissionNumber=7\r\n"));
    }

    void startProfileSaved() {
        TestPrefix p;
        QVERIFY(WriteDemoPrefix(p.root()));
        auto form = OpenWindow();
        QCOMPARE(form->cb_Profil->currentText(), QString::fromUtf16(u"J\u00f6rg"));
        const QByteArray user = TestPrefix::read(p.root() + "/user.reg");
        form->pc->setCurrentWidget(form->ts_Mission);
        form->cb_Profil->setFocus();
        // Chooses the direction in which there is still an item, so that the key press changes the
        // selection.
        const bool last = form->cb_Profil->currentIndex() == form->cb_Profil->count() - 1;
        QTest::keyClick(form->cb_Profil, last ? Qt::Key_Up : Qt::Key_Down);
        const QString picked = form->cb_Profil->currentText();
        QVERIFY(picked != QString::fromUtf16(u"J\u00f6rg"));
        // The choice reaches RegData at once, while the hive stays untouched until OK.
        QCOMPARE(RegData.ProfileName.Value, picked);
        QCOMPARE(TestPrefix::read(p.root() + "/user.reg"), user);
        QTest::mouseClick(form->btOk, Qt::LeftButton);
        QVERIFY(MsgBoxSeam::TakeBoxes().isEmpty());
        // This comparison relies on the picked name having no character that the hive would write
        // as an escape.
        QVERIFY(TestPrefix::read(p.root() + "/user.reg")
                    .contains("\"ProfileName\"=\"" + picked.toLatin1() + "\""));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestProfiles)
#include "test_profiles.moc"
