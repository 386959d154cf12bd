/*
 * Pins down how the game's option values are read, shown and saved: numbers kept as text, slider
 * positions, check box values, resolutions, comma lists and the order of the options file. A
 * number goes through ReadGameNumber, which reports an unreadable text in a message box, and then
 * through GameSpeedPosition or AniSpeedPosition. Nearly all tests feed these functions directly;
 * optionsSaveOrder writes a file in a TestPrefix and reads it back. Recorded boxes and the default
 * locale belong to the whole process, so cleanup resets both after each test. The speed table has
 * to be filled once before them all.
 */
#include "gamefiles/gamefiles.h"
#include "testprefix.h"
#include "tools/msgboxseam.h"
#include "tools/tools.h"
#include "winapi/textlist.h"

#include <QLocale>
#include <QTest>

class TestGameFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitAniSpeedTable(); }
    // A failed comparison leaves a test early; the next one must not inherit its locale.
    void cleanup() {
        // Runs after every test, also after those that never started a recording.
        MsgBoxSeam::StopRecording();
        QLocale::setDefault(QLocale::c());
    }

    void factorBits() {
        // Single-precision patterns of 1.1, 1.0, 0.8, 0.6, 0.4, 0.2 and 0. Comparing bits catches
        // a table of rounded or double values that would print the same.
        const quint32 bits[7] = {0x3F8CCCCD, 0x3F800000, 0x3F4CCCCD, 0x3F19999A, 0x3ECCCCCD, 0x3E4CCCCD, 0};
        for (int i = 0; i < 7; ++i) {
            quint32 b;
            // Copies the bytes, because reading a float through an integer pointer is undefined in
            // C++.
            std::memcpy(&b, &AniSpeedTable[i], 4);
            QCOMPARE(b, bits[i]);
        }
        QVERIFY(double(AniSpeedTable[3]) > 0.6); // widened exactly, not the nearest double
    }

    void prepare_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("prepared");
        // The dot becomes a comma, and a missing digit on either side is filled in with 0. An
        // empty text becomes "0", so it counts as a number later on.
        QTest::newRow("1.") << "1."
                            << "1,0";
        QTest::newRow(".5") << " .5 "
                            << "0,5";
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("comma kept") << "1,5"
                                    << "1,5";
        // All dots are replaced, not just the first. The result is no number, and the reading that
        // follows rejects it.
        QTest::newRow("two dots") << "1.2.3"
                                  << "1,2,3";
        QTest::newRow("plain") << "3"
                               << "3";
    }
    void prepare() {
        QFETCH(QString, stored);
        QFETCH(QString, prepared);
        QCOMPARE(PrepareNumberText(stored), prepared);
    }

    void gameSpeed_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("error");
        // Both locales expect the same results, one with a decimal comma and one with a decimal
        // point: the default locale must not influence the reading.
        for (const char* loc : {"de_DE", "en_US"}) {
            auto row = [&](const char* s, int pos, bool err = false) {
                QTest::addRow("%s %s", loc, s)
                    << QString::fromLatin1(loc) << QString::fromLatin1(s) << pos << err;
            };
            // The position follows from ranges: 0.5 and less gives 0, 2 and more gives 2, and what
            // lies between gives 1, as with 0.75 and 1.99.
            row("1.", 1);
            row("0.5", 0);
            row("2.", 2);
            row(".5", 0);
            row("0.75", 1);
            row("1.99", 1);
            row("3", 2);
            row("2", 2);
            row("0", 0);
            row("-1", 0);
            row("0.3", 0);
            // Prepared as "0", so this is position 0 without a box, unlike the unreadable texts
            // below.
            row("", 0);
            row("1,5", 1);
            // An unreadable text ends at position 1, the same as for "1.", but with one message
            // box.
            row("1.2.3", 1, true);
            row("abc", 1, true);
            // Only the plain form is a number: these would slip through as 0.5 or 2.
            row("nan", 1, true);
            row("-nan", 1, true);
            row("inf", 1, true);
            row("-inf", 1, true);
            row("1e999", 1, true);
            // The literal is split because a hex escape takes in all hex digits after it: written
            // in one piece, the zeros would become part of the character code.
            row("1\xa0"
                "000",
                1, true); // a non-breaking space as group separator
            // An exponent or a plus sign is still a number: ".5e1" is 5 and gives 2. A part
            // without digits, as in "1e" or "-", is not.
            row("2e0", 2);
            row("+2", 2);
            row(".5e1", 2);
            row("1e", 1, true);
            row("e5", 1, true);
            row("-", 1, true);
        }
    }
    void gameSpeed() {
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        QFETCH(int, position);
        QFETCH(bool, error);
        QLocale::setDefault(QLocale(locale));
        // While recording, boxes are collected and TakeBoxes hands them over for counting.
        MsgBoxSeam::StartRecording();
        const int pos = GameSpeedPosition(ReadGameNumber(stored, QStringLiteral("CheckGameSpeedSlider")));
        const auto boxes = MsgBoxSeam::TakeBoxes();
        QCOMPARE(pos, position);
        QCOMPARE(boxes.size(), error ? 1 : 0);
        if (error) {
            const QString prepared = PrepareNumberText(stored);
            QCOMPARE(boxes[0].Caption, QStringLiteral("CheckGameSpeedSlider"));
            // The message quotes the prepared text, not the stored one: for "1.2.3" it shows
            // '1,2,3'.
            QCOMPARE(boxes[0].Text,
                     "'" + prepared + "' ist kein gültiger Gleitkommawert\r\rWert = " + prepared);
            QCOMPARE(boxes[0].Style, MsgInfo);
        }
    }

    void gameSpeedTexts() {
        // The way back from position to text, with the bare dot at the end for 1 and 2. A position
        // outside 0 to 2 gives an empty text.
        QCOMPARE(GameSpeedText(0), QStringLiteral("0.5"));
        QCOMPARE(GameSpeedText(1), QStringLiteral("1."));
        QCOMPARE(GameSpeedText(2), QStringLiteral("2."));
        QCOMPARE(GameSpeedText(3), QString());
    }

    void aniSpeed_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        // The factors fall from 1.1 to 0, and the position is the last one whose factor is not
        // below the value. For 0.5 that is 0.6 at position 3, as 0.4 is already smaller. Values
        // above the largest factor stay at 0, and negative ones end at 6.
        QTest::newRow("1.") << "1." << 1;
        QTest::newRow("1.1") << "1.1" << 0;
        QTest::newRow("0.5") << "0.5" << 3;
        QTest::newRow("0.6") << "0.6" << 3;
        QTest::newRow("0.21") << "0.21" << 4;
        QTest::newRow("0.2") << "0.2" << 5;
        QTest::newRow("0") << "0" << 6;
        QTest::newRow("-3") << "-3" << 6;
        QTest::newRow("5") << "5" << 0;
        // Just above a factor, but not above its single-precision value, which is compared.
        QTest::newRow("0.6000000001") << "0.6000000001" << 3;
        // As single precision, 0.2 is about 0.200000003, still above this value, so the position
        // is 5. Compared with an exact 0.2 it would be 4.
        QTest::newRow("0.2000000001") << "0.2000000001" << 5;
        QTest::newRow("0.4000000001") << "0.4000000001" << 4;
        QTest::newRow("0.800000001") << "0.800000001" << 2;
    }
    void aniSpeed() {
        QFETCH(QString, stored);
        QFETCH(int, position);
        QCOMPARE(AniSpeedPosition(ReadGameNumber(stored, QStringLiteral("AniWertToArrayWert"))), position);
    }

    void aniTextsBothWays_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("de") << "de_DE";
        QTest::newRow("en") << "en_US";
    }
    void aniTextsBothWays() {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        const QStringList texts{"1.1", "1.0", "0.8", "0.6", "0.4", "0.2", "0.0"};
        for (int pos = 0; pos < 7; ++pos) {
            QCOMPARE(AniSpeedText(pos), texts[pos]);
            // Each text must come back to its own position. This works because the factors that
            // single precision cannot hold exactly are rounded up here, so the text's value never
            // exceeds its factor.
            QCOMPARE(AniSpeedPosition(ReadGameNumber(texts[pos], QStringLiteral("x"))), pos);
        }
    }

    void checkBoxRules_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<int>("value");
        // Any negative number means that the key is missing, and the default applies.
        QTest::newRow("missing, default 1") << "-1" << 1 << 1;
        QTest::newRow("missing, default 0") << "-1" << 0 << 0;
        QTest::newRow("-5") << "-5" << 1 << 1;
        QTest::newRow("0") << "0" << 1 << 0;
        QTest::newRow("1") << "1" << 0 << 1;
        // Values above 1 are passed on as they are, not cut to 1 or 2.
        QTest::newRow("2 grays") << "2" << 0 << 2;
        QTest::newRow("17 grays") << "17" << 0 << 17;
        // A text without a number is 0 even where the default is 1: the key exists, so the default
        // has no say.
        QTest::newRow("empty") << "" << 1 << 0;
        QTest::newRow("yes") << "yes" << 1 << 0;
        // The number at the start counts and the rest is ignored.
        QTest::newRow("1 ; on") << "1 ; on" << 0 << 1;
    }
    void checkBoxRules() {
        QFETCH(QString, stored);
        QFETCH(int, defaultValue);
        QFETCH(int, value);
        QCOMPARE(CheckBoxValue(stored, defaultValue), value);
    }

    void checkBoxKey() {
        QCOMPARE(CheckBoxKey(QStringLiteral("cb_MainMenu")), QStringLiteral("MainMenu"));
        // Blanks around the key are trimmed once the first three characters are gone. In the next
        // check, 150 characters are cut to 100.
        QCOMPARE(CheckBoxKey(QStringLiteral("cb_ ab ")), QStringLiteral("ab"));
        QCOMPARE(CheckBoxKey(QStringLiteral("cb_") + QString(150, u'k')).size(), 100);
    }

    void resolution_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("combined");
        // Blanks are removed, but the X keeps the case it was typed in.
        QTest::newRow("blanks, upper X") << "1024 X 768" << true << "1024"
                                         << "768"
                                         << "1024X768";
        QTest::newRow("800x600") << "800x600" << true << "800"
                                 << "600"
                                 << "800x600";
        // Too short a part is refused: two characters after the x are not enough, and neither is
        // one before it in the next row.
        QTest::newRow("two after") << "800x60" << false << ""
                                   << ""
                                   << "";
        QTest::newRow("one before") << "1x1024" << false << ""
                                    << ""
                                    << "";
        QTest::newRow("no x") << "800*600" << false << ""
                              << ""
                              << "";
        // The parts are not checked for digits, so an accepted text is not necessarily a number.
        QTest::newRow("letters") << "abcxdef" << true << "abc"
                                 << "def"
                                 << "abcxdef";
        // The split is at the first x of either case; a later one stays in the second part.
        QTest::newRow("first of x and X") << "12X34x567" << true << "12"
                                          << "34x567"
                                          << "12X34x567";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << "";
    }
    void resolution() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, combined);
        // Filled beforehand, so that a refused text can be seen to leave the earlier resolution in
        // place.
        ResolType r{QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("oldxold")};
        QCOMPARE(AcceptResolutionText(text, r), accepted);
        if (accepted) {
            QCOMPARE(r.X, x);
            QCOMPARE(r.Y, y);
            QCOMPARE(r.Text, combined);
        } else {
            QCOMPARE(r.Text, QStringLiteral("oldxold"));
        }
    }

    void commaList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("three") << "800x600,1024x768,1280x1024"
                               << QStringList{"800x600", "1024x768", "1280x1024"};
        QTest::newRow("comma blank") << "800x600, 1024x768" << QStringList{"800x600", "1024x768"};
        // A blank separates like a comma, and a comma with blanks around it is one separator, not
        // two.
        QTest::newRow("blank") << "800x600 1024x768" << QStringList{"800x600", "1024x768"};
        QTest::newRow("empty between") << "800x600,,1024x768" << QStringList{"800x600", "", "1024x768"};
        // A comma at the end adds no empty item, while one at the start does, as "leading comma"
        // shows.
        QTest::newRow("trailing comma") << "a,b," << QStringList{"a", "b"};
        // This is why a resolution with blanks has to be quoted to remain one item, as in the next
        // row.
        QTest::newRow("blanks fall apart") << "1024 x 768" << QStringList{"1024", "x", "768"};
        QTest::newRow("quoted stays") << "\"1024 x 768\",800x600" << QStringList{"1024 x 768", "800x600"};
        QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
        // A quote that is never closed runs to the end of the text and takes commas and blanks
        // with it.
        QTest::newRow("unclosed quote") << "a,\"b, c" << QStringList{"a", "b, c"};
        QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
        QTest::newRow("tabs") << "\ta\t,\tb" << QStringList{"a", "b"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void commaList() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitCommaText(text), items);
    }

    // The save walks the sections the switches name, in the order they first appear, and
    // within each the switches in their order; a switch of a new section needs nothing else.
    void optionsSaveOrder_data() {
        QTest::addColumn<QList<OptionSwitchKey>>("switches");
        QTest::addColumn<QByteArray>("saved");
        // FullScreen stands between the two switches of Game on purpose: the saved text must still
        // gather both under [Game], which comes first because MainMenu does.
        const QList<OptionSwitchKey> window{
            {"MainMenu", "Game", 1}, {"FullScreen", "Graphics", 1}, {"EnableReplay", "Game", 1}};
        QTest::newRow("game and graphics")
            << window
            << QByteArray("[Game]\r\nMainMenu=1\r\nGameSpeed=2.\r\nEnableReplay=0\r\n[Graphics]\r\n"
                          "FullScreen=1\r\nMenuAnimationSpeedFactor=0.6\r\nScreenSizeX=800\r\n"
                          "ScreenSizeY=600\r\n");
        QTest::newRow("a switch in a third section")
            << window + QList<OptionSwitchKey>{{"Music", "Sound", 0}}
            << QByteArray("[Game]\r\nMainMenu=1\r\nGameSpeed=2.\r\nEnableReplay=0\r\n[Graphics]\r\n"
                          "FullScreen=1\r\nMenuAnimationSpeedFactor=0.6\r\nScreenSizeX=800\r\n"
                          "ScreenSizeY=600\r\n[Sound]\r\nMusic=1\r\n");
    }
    void optionsSaveOrder() {
        QFETCH(QList<OptionSwitchKey>, switches);
        QFETCH(QByteArray, saved);
        TestPrefix p;
        const QString host = p.host("Games/Q/Quelvaris.ini");
        // The file starts with old values and no [Graphics] section: the save has to change
        // existing keys and also add keys and sections.
        TestPrefix::write(host, "[Game]\r\nMainMenu=0\r\nGameSpeed=1.\r\n");
        const QString path = QStringLiteral("C:\\Games\\Q\\Quelvaris.ini");
        // Matched to the switches by index. The first row has three switches and leaves the fourth
        // value unused, so the comparison below cuts its list to the same length.
        const QList<bool> checked{true, true, false, true};
        WriteGameOptions(path, switches, checked, "2.", "0.6", ResolType{"800", "600", "800x600"});
        QCOMPARE(TestPrefix::read(host), saved);
        const GameOptionsValues read = ReadGameOptions(path, switches);
        // The outer parentheses keep the macro from splitting its arguments at the commas in the
        // braces.
        QCOMPARE(read.Switches, (QList<int>{1, 1, 0, 1}.mid(0, switches.size())));
        QCOMPARE(read.GameSpeed, QStringLiteral("2."));
        QCOMPARE(read.AniSpeed, QStringLiteral("0.6"));
        QCOMPARE(read.ScreenX + u'x' + read.ScreenY, QStringLiteral("800x600"));
    }

    void languageDirs() {
        QStringList list;
        AddLanguageDir(list, QStringLiteral("German"), 0x10);
        // The attribute must be exactly 0x10: a read-only directory with 0x11 is left out, as are
        // files and the two dot entries.
        AddLanguageDir(list, QStringLiteral("ReadOnly"), 0x11);
        AddLanguageDir(list, QStringLiteral("file.txt"), 0x20);
        AddLanguageDir(list, QStringLiteral("."), 0x10);
        AddLanguageDir(list, QStringLiteral(".."), 0x10);
        AddLanguageDir(list, QStringLiteral("english"), 0x10);
        AddLanguageDir(list, QStringLiteral("French"), 0x10);
        SortTextList(list);
        // Sorted without regard to case; by character code "english" would come last.
        QCOMPARE(list, (QStringList{"english", "French", "German"}));
    }
};

QTEST_GUILESS_MAIN(TestGameFiles)
#include "test_gamefiles.moc"
