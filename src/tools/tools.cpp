/*
 * Shows message boxes and converts numbers, dates, registry roots and error numbers to text, with
 * some text helpers beside them. MsgBox, ShowMessage and ShowGeneralError all end in Present,
 * which logs the box and then takes the answer from the test queue, the installed presenter or a
 * fixed default, in that order. The title, the presenter and the recording state are plain globals
 * without a lock, so boxes and their setup belong on one thread. Text positions count from 1, with
 * 0 for "not found"; ReplaceText builds on that.
 */
#include "tools/tools.h"

#include "os/filename.h"
#include "tools/logging.h"
#include "tools/msgboxseam.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

// The low four bits choose the buttons, the next four the icon, the third hex digit the default
// button: 36 is 0x24, question icon with Yes and No. The header's extern declarations give these
// constants external linkage; without them a namespace-scope const stays private to its source
// file.
const quint16 MsgError = 16;
const quint16 MsgInfo = 64;
const quint16 MsgYesNo = 36;
const quint16 MsgWarnYesNo = 0x134;

namespace {
QString g_title;
MsgBoxPresenter g_presenter;
bool g_recording = false;
QList<int> g_answers;
QList<ShownBox> g_boxes;

int Present(const QString& caption, const QString& text, quint16 style) {
    // Every box also in the log, so that a report holds what the player saw; control
    // characters and bytes of names that are no UTF-8 as \xHH.
    qCWarning(lcTools).noquote() << "box" << ReadableFileName(caption) << "-" << ReadableFileName(text);
    // Comes before the presenter, so no window opens while a test records, even with a presenter
    // installed.
    if (g_recording) {
        g_boxes.append({caption, text, style});
        if (!g_answers.isEmpty()) return g_answers.takeFirst();
        // With no answer queued a question is declined: 36 & 0x0F is 4 and gives No, 16 & 0x0F is
        // 0 and gives OK.
        return (style & 0x0F) == 4 ? IdNo : IdOk;
    }
    // Until a presenter is installed the box goes to stderr and gets the same default answers, so
    // the caller never waits.
    if (g_presenter) return g_presenter(caption, text, style);
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    return (style & 0x0F) == 4 ? IdNo : IdOk;
}
} // namespace

// Clears what an earlier recording left, so answers must be queued after this call.
void MsgBoxSeam::StartRecording() {
    g_recording = true;
    g_answers.clear();
    g_boxes.clear();
}
// Keeps the recorded boxes, so TakeBoxes still works afterwards.
void MsgBoxSeam::StopRecording() {
    g_recording = false;
}
void MsgBoxSeam::QueueAnswer(int button) {
    g_answers.append(button);
}
// Hands the list over and leaves it empty; the next call returns only boxes shown since.
QList<ShownBox> MsgBoxSeam::TakeBoxes() {
    return std::exchange(g_boxes, {});
}

QString ApplicationTitle() {
    return g_title;
}
void SetApplicationTitle(const QString& title) {
    g_title = title;
}
void SetMsgBoxPresenter(MsgBoxPresenter presenter) {
    g_presenter = std::move(presenter);
}

// Style 0 becomes MsgInfo here because the presenter takes 0 for the plain dialog, which is
// ShowMessage's alone.
int MsgBox(const QString& caption, const QString& text, quint16 style) {
    if (style == 0) style = MsgInfo;
    return Present(caption.isEmpty() ? ApplicationTitle() : caption, text, style);
}

// Goes past MsgBox, which would turn the 0 into MsgInfo.
void ShowMessage(const QString& text) {
    Present(ApplicationTitle(), text, 0);
}

// Compares character codes: a letter or digit lies above "." (46) and gets a full stop; "!" (33)
// and ")" (41) lie below and get none.
QString GeneralErrorText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
    return message;
}

void ShowGeneralError(const QString& message) {
    MsgBox(ApplicationTitle(), GeneralErrorText(message), MsgError);
}

QString RootKeyName(quint32 rootKey) {
    switch (rootKey) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    case HKEY_DYN_DATA:
        return QStringLiteral("HKEY_DYN_DATA");
    default:
        // Roots without a case, HKEY_PERFORMANCE_DATA among them, show as signed decimals:
        // 0x80000004 gives "?:-2147483644".
        return QStringLiteral("?:") + IntToText(static_cast<qint32>(rootKey));
    }
}

// Appending twice changes nothing; an empty text becomes the character alone.
QString AddTrailingChar(const QString& text, QChar c) {
    if (text.isEmpty()) return QString(c);
    if (text.back() == c) return text;
    return text + c;
}

QString IntToText(qint32 value) {
    return QString::number(value);
}

namespace {
// value rounded to `precision` significant digits, as a digit string and a decimal exponent
// (value = 0.d1d2d3... * 10^exponent).
void SignificantDigits(double value, int precision, QByteArray& digits, int& exponent) {
    char buf[64];
    // The C library does the rounding to `precision` digits. The sign is dropped here and put back
    // by FloatToText.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    // buf: d.ddddde[+-]xx
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    // The +1 moves the point before the first digit: 1234.5 at precision 6 prints as 1.23450e+03,
    // giving digits "123450" and exponent 4.
    exponent = std::atoi(p + 1) + 1;
}
} // namespace

QString FloatToText(int precision, int digits, double value) {
    return FloatToText(precision, digits, value, QLocale());
}

QString FloatToText(int precision, int digits, double value, const QLocale& locale) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Out of range means full precision, not the nearest limit: 0 and 30 both become 18. This also
    // keeps the output within SignificantDigits' buffer.
    if (precision <= 0 || precision > 18) precision = 18;
    if (digits < 0) digits = 0;
    if (digits > 18) digits = 18;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();

    QByteArray sig;
    int exponent = 0;
    SignificantDigits(value, precision, sig, exponent);
    const bool zero = value == 0.0 || sig.count('0') == sig.size();
    // `digits` has no effect in this branch: 1234567 at precision 3 has exponent 7 and becomes
    // "1,23E+06" with a decimal comma.
    if (!zero && exponent > precision) {
        // Too many digits before the point for the precision: scientific notation.
        QString text = value < 0 ? QStringLiteral("-") : QString();
        text += QChar(sig[0]);
        QByteArray rest = sig.mid(1);
        while (rest.endsWith('0'))
            rest.chop(1);
        if (!rest.isEmpty()) text += decimal + QString::fromLatin1(rest);
        const int e = exponent - 1;
        text +=
            QStringLiteral("E%1%2").arg(QString(e < 0 ? u'-' : u'+')).arg(std::abs(e), 2, 10, QChar(u'0'));
        return text;
    }
    // Place the significant digits, then round to the wanted decimals (half away from zero).
    QByteArray intPart, fracPart;
    if (zero) {
        intPart = "0";
    } else if (exponent > 0) {
        intPart = sig.left(exponent);
        while (intPart.size() < exponent)
            intPart += '0';
        fracPart = sig.mid(exponent);
    } else {
        intPart = "0";
        // A negative exponent counts the zeros after the point: 0.00123 has digits starting "123"
        // and exponent -2, so the fraction starts "00123".
        fracPart = QByteArray(-exponent, '0') + sig;
    }
    // One digit more than wanted, because the rounding below looks at fracPart[digits].
    while (fracPart.size() < digits + 1)
        fracPart += '0';
    QByteArray number = intPart + fracPart.left(digits);
    // Rounds the decimal digits, not the binary value, so precision matters: 2.675 with two
    // decimals gives 2.68 at precision 15, but 2.67 at 18, where the digits read
    // 2.67499999999999982.
    if (fracPart[digits] >= '5') {
        qsizetype i = number.size() - 1;
        // Carries through nines: 9.996 with two decimals goes from "999" to "000", then gets a
        // leading 1 and reads 10.00.
        while (i >= 0 && number[i] == '9')
            number[i--] = '0';
        if (i >= 0)
            number[i] = static_cast<char>(number[i] + 1);
        else
            number.prepend('1');
    }
    // Split from the right, since the carry may have made the integer part one digit longer.
    const QByteArray ip = number.left(number.size() - digits);
    const QByteArray fp = number.right(digits);
    QString text;
    for (qsizetype i = 0; i < ip.size(); ++i) {
        // A separator goes where the digits left are a multiple of three: in 1234567 before the 2
        // and the 5.
        if (i > 0 && (ip.size() - i) % 3 == 0) text += group;
        text += QChar(ip[i]);
    }
    if (digits > 0) text += decimal + QString::fromLatin1(fp);
    bool allZero = true;
    for (char c : number)
        if (c != '0') allZero = false;
    // Tests the rounded digits, so -0.001 with two decimals shows as zero without a minus.
    if (value < 0 && !allZero) text.prepend(u'-');
    return text;
}

// Never fails: an empty text gives 0, and reading ends at the first character that is no digit.
// "$", "x" and "0x" introduce hex.
qint32 TextToInt(const QString& input) {
    const QString text = TrimText(input);
    const qsizetype e = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < e && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    bool hex = false;
    if (i < e && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < e && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    quint32 value = 0;
    for (; i < e; ++i) {
        const char16_t c = text[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        // Unsigned, so that too large a number wraps instead of being undefined: "4294967295" and
        // "$FFFFFFFF" both end as -1.
        value = value * (hex ? 16u : 10u) + static_cast<quint32>(d);
    }
    if (i < e) return static_cast<qint32>(value); // stopped early: the digits without the sign
    if (negative && !hex) value = 0u - value;
    return static_cast<qint32>(value);
}

// Both texts are evaluated before the call, unlike with the bare operator.
QString IfThenText(bool condition, const QString& whenTrue, const QString& whenFalse) {
    return condition ? whenTrue : whenFalse;
}

qsizetype FindText(const QString& what, const QString& in) {
    // indexOf would find an empty text at once; here it counts as not found.
    if (what.isEmpty() || in.isEmpty()) return 0;
    return in.indexOf(what, 0, Qt::CaseSensitive) + 1;
}

// Changes the caller's text in place and returns a copy of the result.
QString ReplaceText(QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty() || FindText(oldText, text) == 0) return text;
    // If one text contains the other, searching again from the start could go on forever, as with
    // "a" replaced by "aa"; scanning turns "aba" into "aabaa" and stops.
    if (FindText(newText, oldText) > 0 || FindText(oldText, newText) > 0) {
        // Scanning mode: inserted text is never searched again.
        qsizetype pos = 1;
        qsizetype endMark = text.size();
        while (pos <= endMark) {
            if (QStringView(text).mid(pos - 1, oldText.size()) == oldText) {
                text.replace(pos - 1, oldText.size(), newText);
                // Keeps the end in step with the text's changing length.
                endMark += newText.size() - oldText.size();
                pos += newText.size();
            } else {
                ++pos;
            }
        }
    } else {
        // Repeating mode: replacements that form a new occurrence are replaced too.
        for (qsizetype at = FindText(oldText, text); at > 0; at = FindText(oldText, text))
            text.replace(at - 1, oldText.size(), newText);
    }
    return text;
}

QString SafeFormatDateTime(const QString& format, double dateTime) {
    if (dateTime == 0) return QString();
    // NaN passes both comparisons, so it needs the isfinite test.
    if (!std::isfinite(dateTime) || dateTime < -693593.0 || dateTime >= 2958466.0) return QString();
    double whole = std::trunc(dateTime);
    // The fraction counts forward even before the base date: -1.25 is 29.12.1899 at 06:00, not
    // 18:00.
    qint64 ms = std::llround(std::fabs(dateTime - whole) * 86400000.0);
    if (ms >= 86400000) { // rounding reached the next day
        ms -= 86400000;
        whole += dateTime < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    // The rounding above can carry the last moments of 9999 into the year 10000.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return QString();

    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    QString out;
    const QString f = format;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i].toUpper();
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run].toUpper() == c)
            ++run;
        // Quoted text is copied without its quotes; if the closing one is missing, it runs to the
        // end of the format.
        if (f[i] == u'"' || f[i] == u'\'') {
            const qsizetype close = f.indexOf(f[i], i + 1);
            const qsizetype end = close < 0 ? f.size() : close;
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'Y') {
            out +=
                run >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0')) : two(date.year() % 100);
        } else if (c == u'M') {
            // M is the month wherever it stands; minutes are N.
            out += run >= 2 ? two(date.month()) : QString::number(date.month());
        } else if (c == u'D') {
            out += run >= 2 ? two(date.day()) : QString::number(date.day());
        } else if (c == u'H') {
            out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
        } else if (c == u'N') {
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
        } else if (c == u'S') {
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
        } else if (c == u'Z') {
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QChar(u'0'))
                            : QString::number(time.msec());
        } else {
            // Separators such as "." and ":" are copied as written, not taken from the locale.
            out += f.mid(i, run);
        }
        i += run;
    }
    return out;
}

// The fixed phrases start in lower case so that they fit inside a sentence.
QString FileErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("kein Platz mehr auf dem Datenträger");
    case EDQUOT:
        return QStringLiteral("Speicherkontingent erschöpft");
    case EFBIG:
        return QStringLiteral("die Datei wird zu groß");
    case EROFS:
        return QStringLiteral("Datenträger nur lesbar eingebunden");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case ENOENT:
        return QStringLiteral("nicht vorhanden");
    case ELOOP:
        return QStringLiteral("ein Verweis (Link)");
    case ENOTDIR:
        return QStringLiteral("kein Ordner");
    case EISDIR:
        return QStringLiteral("ein Ordner");
    case EXDEV:
        return QStringLiteral("auf einem anderen Dateisystem");
    default:
        // The number goes in first, so a percent sign in the system's text is not taken for a
        // placeholder. That text is in the locale's encoding.
        return QStringLiteral("Fehler %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}
