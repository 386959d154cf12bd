/*
 * Checks the text, number, date and message box helpers of the tools code against fixed expected
 * results. Most tests are tables: a function ending in _data fills rows, and the function of the
 * same name without that ending runs once per row and compares one helper call. The message box
 * test instead works through a recorder that answers the boxes and keeps their contents. Two
 * pieces of global state matter, the application title set once at the start and the default
 * locale, which is put back after every run.
 */
#include "tools/msgboxseam.h"
#include "tools/tools.h"

#include <QLocale>
#include <QTest>

// Qt Test finds the tests as private slots through the meta-object, so a test moved out of this
// section no longer runs. Column names and types in a _data slot must match the QFETCH lines of
// its partner exactly, or the row fails at run time.
class TestTools : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test; msgBoxStyles expects this title as the caption of boxes
    // that were given none.
    void initTestCase() { SetApplicationTitle(QStringLiteral("Quelvaris-Config")); }
    // A failed comparison leaves a test early; the next one must not inherit its locale.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Covers the defaults: an empty caption becomes the application title, and style 0 passed to
    // MsgBox is recorded as MsgInfo, while ShowMessage records a plain 0.
    void msgBoxStyles() {
        MsgBoxSeam::StartRecording();
        QCOMPARE(MsgBox(QString(), QStringLiteral("a"), 0), int(IdOk));
        // A queued answer serves one box only. The first question returns IdYes from the queue,
        // the next finds it empty and gets IdNo.
        MsgBoxSeam::QueueAnswer(IdYes);
        QCOMPARE(MsgBox(QStringLiteral("Frage"), QStringLiteral("b\rc"), MsgYesNo), int(IdYes));
        QCOMPARE(MsgBox(QStringLiteral("Frage"), QStringLiteral("d"), MsgYesNo), int(IdNo));
        ShowMessage(QStringLiteral("log"));
        // The boxes are taken and recording is stopped before they are compared, because a failed
        // QCOMPARE returns at once and would skip the stop.
        const auto boxes = MsgBoxSeam::TakeBoxes();
        MsgBoxSeam::StopRecording();
        // Also guards the indexing below, since a wrong count ends the test here.
        QCOMPARE(boxes.size(), 4);
        QCOMPARE(boxes[0].Caption, QStringLiteral("Quelvaris-Config"));
        QCOMPARE(boxes[0].Style, MsgInfo);
        QCOMPARE(boxes[1].Text, QStringLiteral("b\rc"));
        QCOMPARE(boxes[1].Style, MsgYesNo);
        QCOMPARE(boxes[3].Caption, QStringLiteral("Quelvaris-Config"));
        QCOMPARE(boxes[3].Style, quint16(0));
    }

    void rootKeyName_data() {
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("HKCR") << 0x80000000u << "HKEY_CLASSES_ROOT";
        QTest::newRow("HKCU") << 0x80000001u << "HKEY_CURRENT_USER";
        QTest::newRow("HKLM") << 0x80000002u << "HKEY_LOCAL_MACHINE";
        QTest::newRow("HKU") << 0x80000003u << "HKEY_USERS";
        // A key without a name is shown as "?:" and its value read as signed 32 bits: 0x80000004
        // is 2147483652, less 4294967296 gives -2147483644.
        QTest::newRow("perf") << 0x80000004u << "?:-2147483644";
        QTest::newRow("HKCC") << 0x80000005u << "HKEY_CURRENT_CONFIG";
        QTest::newRow("dyn") << 0x80000006u << "HKEY_DYN_DATA";
        QTest::newRow("small") << 7u << "?:7";
    }
    void rootKeyName() {
        QFETCH(quint32, key);
        QFETCH(QString, name);
        QCOMPARE(RootKeyName(key), name);
    }

    // The character is added only if the text does not already end in it. Empty text gets it too,
    // and an existing double backslash is not collapsed.
    void addTrailingChar_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << ""
                               << "\\";
        QTest::newRow("has") << "C:\\Games\\"
                             << "C:\\Games\\";
        QTest::newRow("two") << "C:\\\\"
                             << "C:\\\\";
        QTest::newRow("add") << "C:\\Games"
                             << "C:\\Games\\";
    }
    void addTrailingChar() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(AddTrailingChar(in, u'\\'), out);
    }

    // Blanks around the number are ignored and unusable text gives 0. The minus sign survives only
    // when the rest is a plain decimal number: "-7" stays -7, but "-5x", "-12 3" and "-0x10" give
    // 5, 12 and 16. Hex may start with $, 0x or X, so "$1F" is 1 * 16 + 15 = 31.
    void textToInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("12") << "12" << 12;
        QTest::newRow("-7 blanks") << " \t-7 \r\n" << -7;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("+3") << "+3" << 3;
        QTest::newRow("12a") << "12a" << 12;
        QTest::newRow("-5x") << "-5x" << 5;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("minus") << "-" << 0;
        QTest::newRow("$1F") << "$1F" << 31;
        QTest::newRow("0x10") << "0x10" << 16;
        QTest::newRow("X1f") << "X1f" << 31;
        QTest::newRow("-0x10") << "-0x10" << 16;
        QTest::newRow("0xg") << "0xg" << 0;
        QTest::newRow("1 ; on") << "1 ; on" << 1;
        QTest::newRow("inner blank") << "1 2" << 1;
        QTest::newRow("-12 3") << "-12 3" << 12;
        // The explicit length 2 keeps the NUL inside the string; without it fromUtf16 would stop
        // before the NUL and the row would test plain "5".
        QTest::newRow("nul end") << QString::fromUtf16(u"5\0", 2) << 5;
    }
    void textToInt() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(TextToInt(text), value);
    }

    // Positions count from 1 and 0 means not found. An empty search text also gives 0, unlike
    // QString::indexOf, which reports a match at the start.
    void findText_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("pos");
        QTest::newRow("found") << "b"
                               << "abc" << 2;
        QTest::newRow("case") << "B"
                              << "abc" << 0;
        QTest::newRow("empty what") << ""
                                    << "abc" << 0;
        QTest::newRow("empty in") << "a"
                                  << "" << 0;
        QTest::newRow("first") << "a"
                               << "bab a" << 2;
    }
    void findText() {
        QFETCH(QString, what);
        QFETCH(QString, in);
        QFETCH(int, pos);
        QCOMPARE(FindText(what, in), qsizetype(pos));
    }

    // Neither a single pass nor endless repetition meets all rows. "aaa" with "aa" to "a" must
    // stop at "aa", and "x" to "xx" must not search its own output, which would never end. But
    // "aabb" without "ab" has to go through "ab" to empty, and "baa" through "aba" to "aab", so
    // there the new text is searched again.
    void replaceText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("result");
        QTest::newRow("dot comma") << "1.5"
                                   << "."
                                   << ","
                                   << "1,5";
        QTest::newRow("blanks") << " 800 x 600 "
                                << " "
                                << ""
                                << "800x600";
        QTest::newRow("scan shrink") << "aaa"
                                     << "aa"
                                     << "a"
                                     << "aa";
        QTest::newRow("empty old") << "abc"
                                   << ""
                                   << "x"
                                   << "abc";
        QTest::newRow("grows ends") << "aa"
                                    << "a"
                                    << "ab"
                                    << "abab";
        QTest::newRow("absent") << "abc"
                                << "z"
                                << "y"
                                << "abc";
        QTest::newRow("case") << "aAa"
                              << "a"
                              << "b"
                              << "bAb";
        QTest::newRow("repeat forms new") << "aabb"
                                          << "ab"
                                          << ""
                                          << "";
        QTest::newRow("repeat swap") << "baa"
                                     << "ba"
                                     << "ab"
                                     << "aab";
        QTest::newRow("scan not again") << "xx"
                                        << "x"
                                        << "xx"
                                        << "xxxx";
    }
    void replaceText() {
        QFETCH(QString, text);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, result);
        QString var = text;
        // ReplaceText changes its argument and returns the result as well, so both are compared.
        QCOMPARE(ReplaceText(var, oldText, newText), result);
        QCOMPARE(var, result);
    }

    // With precision 0 only the number of decimals counts. With precision 3, 1.23456 is first cut
    // to 1.23 and then padded to four decimals, while 12345 has more integer digits than that and
    // turns to scientific form. The -1234567.125 row fixes halves as rounding away from zero, and
    // -0.01 must lose its sign once it rounds to zero.
    void floatToText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("de 0.8f") << "de_DE" << 0 << 1 << double(0.8f) << "0,8";
        QTest::newRow("en 0.8f") << "en_US" << 0 << 1 << double(0.8f) << "0.8";
        QTest::newRow("de 0.6f") << "de_DE" << 0 << 1 << double(0.6f) << "0,6";
        QTest::newRow("de 1.1f") << "de_DE" << 0 << 1 << double(1.1f) << "1,1";
        QTest::newRow("de 0") << "de_DE" << 0 << 1 << 0.0 << "0,0";
        QTest::newRow("de groups") << "de_DE" << 0 << 1 << 1234.5 << "1.234,5";
        QTest::newRow("en groups") << "en_US" << 0 << 2 << -1234567.125 << "-1,234,567.13";
        QTest::newRow("round up") << "en_US" << 0 << 0 << 9.5 << "10";
        QTest::newRow("neg zero") << "en_US" << 0 << 1 << -0.01 << "0.0";
        QTest::newRow("precision") << "en_US" << 3 << 4 << 1.23456 << "1.2300";
        QTest::newRow("scientific") << "en_US" << 3 << 1 << 12345.0 << "1.23E+04";
    }
    void floatToText() {
        QFETCH(QString, locale);
        QFETCH(int, precision);
        QFETCH(int, digits);
        QFETCH(double, value);
        QFETCH(QString, text);
        // FloatToText takes no locale argument; its separators follow the default locale, so this
        // must come before the call.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(FloatToText(precision, digits, value), text);
    }

    // Values are days since 1899-12-30 with the time as fraction: in 38155.6378927894 the fraction
    // times 24 is 15.309 hours, and .309 times 60 gives minute 18. NN is minutes, as MM means
    // month. Zero, NaN and values out of range give empty text, and quoted letters are copied as
    // they stand.
    void safeFormatDateTime_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("build stamp") << "YYMMDD.HHNN" << 38155.6378927894 << "040617.1518";
        QTest::newRow("lower codes") << "yymmdd.hhnn" << 38155.6378927894 << "040617.1518";
        QTest::newRow("zero") << "YYMMDD.HHNN" << 0.0 << "";
        QTest::newRow("epoch day 1") << "YYYY-MM-DD HH:NN:SS" << 1.5 << "1899-12-31 12:00:00";
        QTest::newRow("out of range") << "YYMMDD" << 1e12 << "";
        QTest::newRow("nan") << "YYMMDD" << qQNaN() << "";
        QTest::newRow("literal") << "'Y'YY" << 38155.0 << "Y04";
    }
    void safeFormatDateTime() {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(SafeFormatDateTime(format, value), text);
    }

    // A full stop is added after a letter or a slash, but not after "!" or an existing full stop,
    // and an empty message stays empty.
    void generalErrorText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bang") << "Pfad nicht gefunden!"
                              << "Pfad nicht gefunden!";
        QTest::newRow("letter") << "nach C:\\x kann nicht geschrieben werden"
                                << "nach C:\\x kann nicht geschrieben werden.";
        QTest::newRow("dot") << "Ende."
                             << "Ende.";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void generalErrorText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(GeneralErrorText(message), shown);
    }

    // Written as a subtraction because 2147483648 does not fit an int. This value has no positive
    // counterpart in int, so a conversion that simply negates first would overflow.
    void intToTextLowest() { QCOMPARE(IntToText(-2147483647 - 1), QStringLiteral("-2147483648")); }
};

// Starts without a GUI application, which works because the message boxes are recorded instead of
// shown. The moc include must follow the class, as Q_OBJECT is used in a source file here.
QTEST_GUILESS_MAIN(TestTools)
#include "test_tools.moc"
