/*
 * Translates between the escaped ASCII lines of a hive and values held as a type plus raw bytes.
 * Reading goes through ParseValueLine, which takes the name, then the type prefix, then the data,
 * and uses UnescapeRegText for quoted parts. Writing goes through FormatStringValue and
 * EscapeRegText, whose output the reader must turn back into the same text. Nothing here keeps
 * state between calls; the parsing position is handed along by reference.
 */
#include "wine/regtext.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The caller must have checked the character with IsHex, since anything else falls through to the
// last line and gives a meaningless number.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
// Low byte first, whatever the machine's own byte order, with a two-byte NUL at the end: "A"
// becomes 41 00 00 00.
QByteArray Utf16Data(const QString& text) {
    QByteArray data;
    data.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        data += static_cast<char>(c.unicode() & 0xFF);
        data += static_cast<char>(c.unicode() >> 8);
    }
    data += '\0';
    data += '\0';
    return data;
}

} // namespace

QByteArray EscapeRegText(QStringView text, const char* delims) {
    // Indexed by the control code; a dot means there is no letter for it and the octal form is
    // used.
    static const char escapes[33] = ".......abtnvfr.............e....";
    QByteArray out;
    out.reserve(text.size() + 8);
    char buf[16];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The check for below 128 comes before the narrowing to char, or U+0141 would be cut to
        // 0x41 and pass for the hex digit "A".
        const bool nextHex =
            i + 1 < text.size() && text[i + 1].unicode() < 128 && IsHex(char(text[i + 1].unicode()));
        if (c > 127) {
            // The reader takes up to four hex digits, so a following hex digit forces the padded
            // form: "é" before "a" is written \x00e9a, as \xe9a would read back as one character.
            // Surrogate pairs come out as two escapes.
            std::snprintf(buf, sizeof buf, nextHex ? "\\x%04x" : "\\x%x", unsigned(c));
            out += buf;
        } else if (c < 32) {
            // Same idea for octal: code 1 before "7" becomes \0017, because \17 would read back as
            // the single code 15.
            const bool nextOct = i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'7';
            if (escapes[c] != '.') {
                out += '\\';
                out += escapes[c];
            } else {
                std::snprintf(buf, sizeof buf, nextOct ? "\\%03o" : "\\%o", unsigned(c));
                out += buf;
            }
        } else {
            if (c == '\\' || std::strchr(delims, char(c))) out += '\\';
            out += char(c);
        }
    }
    return out;
}

QString UnescapeRegText(QByteArrayView line, qsizetype& pos, char delim) {
    QString out;
    const qsizetype n = line.size();
    while (pos < n && line[pos] != delim) {
        const char c = line[pos];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // The whole run of high bytes is decoded at once, so that a character of several bytes
            // is not split.
            qsizetype e = pos;
            while (e < n && static_cast<unsigned char>(line[e]) >= 0x80)
                ++e;
            out += QString::fromUtf8(line.sliced(pos, e - pos));
            pos = e;
            continue;
        }
        // A lone backslash at the very end has nothing to escape and is kept as text.
        if (c != '\\' || pos + 1 >= n) {
            out += QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
            ++pos;
            continue;
        }
        const char e = line[++pos];
        ++pos;
        switch (e) {
        case 'a':
            out += QChar(7);
            break;
        case 'b':
            out += QChar(8);
            break;
        case 'e':
            out += QChar(27);
            break;
        case 'f':
            out += QChar(12);
            break;
        case 'n':
            out += QChar(10);
            break;
        case 'r':
            out += QChar(13);
            break;
        case 't':
            out += QChar(9);
            break;
        case 'v':
            out += QChar(11);
            break;
        case 'x': {
            unsigned v = 0;
            int k = 0;
            while (k < 4 && pos < n && IsHex(line[pos])) {
                v = v * 16 + unsigned(HexValue(line[pos++]));
                ++k;
            }
            // Without any hex digit after it, \x yields a plain "x".
            out += k ? QChar(static_cast<char16_t>(v)) : QChar(u'x');
            break;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            unsigned v = unsigned(e - '0');
            int k = 1;
            while (k < 3 && pos < n && line[pos] >= '0' && line[pos] <= '7') {
                v = v * 8 + unsigned(line[pos++] - '0');
                ++k;
            }
            out += QChar(static_cast<char16_t>(v));
            break;
        }
        default:
            out += QChar(static_cast<char16_t>(static_cast<unsigned char>(e)));
            break;
        }
    }
    return out;
}

// Nothing is returned when the name or the "=" cannot be read. Once those are found, the value is
// returned even if its data is bad, with Malformed set, so callers must check that flag before
// using Data.
std::optional<HiveValue> ParseValueLine(QByteArrayView line) {
    HiveValue v;
    qsizetype pos = 0;
    if (line.isEmpty()) return std::nullopt;
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        pos = 1;
        v.Name = UnescapeRegText(line, pos, '"');
        // The text ran to the end of the line without a closing quote.
        if (pos >= line.size()) return std::nullopt;
        ++pos;
    } else {
        return std::nullopt;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    QByteArrayView rest = line.sliced(pos);

    // `open` is the index of the opening parenthesis. On success `rest` is moved past the colon:
    // for hex(7):61,00 it returns 7 and leaves 61,00.
    auto readType = [&](qsizetype open) -> std::optional<quint32> {
        // "(N):" with a hexadecimal N, as Wine writes it
        const qsizetype close = rest.indexOf(')', open);
        if (close < 0 || close + 1 >= rest.size() || rest[close + 1] != ':') return std::nullopt;
        bool ok = false;
        const quint32 t = QByteArray(rest.sliced(open + 1, close - open - 1).toByteArray()).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        rest = rest.sliced(close + 2);
        return t;
    };

    if (rest.startsWith('"') || rest.startsWith("str:") || rest.startsWith("str(")) {
        v.Type = REG_SZ;
        if (rest.startsWith("str:")) {
            rest = rest.sliced(4);
        } else if (rest.startsWith("str(")) {
            const auto t = readType(3);
            if (!t) {
                v.Malformed = true;
                return v;
            }
            v.Type = *t;
        }
        if (!rest.startsWith('"')) {
            v.Malformed = true;
            return v;
        }
        qsizetype p = 1;
        const QString text = UnescapeRegText(rest, p, '"');
        // The text read so far is still stored when the closing quote is missing; whatever follows
        // a closing quote is ignored.
        if (p >= rest.size()) v.Malformed = true;
        v.Data = Utf16Data(text);
    } else if (rest.startsWith("dword:")) {
        v.Type = REG_DWORD;
        const QByteArrayView digits = rest.sliced(6);
        qsizetype k = 0;
        quint32 value = 0;
        // Eight digits at most, so the value cannot overflow 32 bits.
        while (k < digits.size() && k < 8 && IsHex(digits[k]))
            value = value * 16 + quint32(HexValue(digits[k++]));
        if (k == 0) v.Malformed = true;
        // Stored lowest byte first: dword:0000000a gives 0a 00 00 00.
        for (int b = 0; b < 4; ++b)
            v.Data += static_cast<char>((value >> (8 * b)) & 0xFF);
    } else if (rest.startsWith("hex:") || rest.startsWith("hex(")) {
        v.Type = REG_BINARY;
        if (rest.startsWith("hex:")) {
            rest = rest.sliced(4);
        } else {
            const auto t = readType(3);
            if (!t) {
                v.Malformed = true;
                return v;
            }
            v.Type = *t;
        }
        qsizetype p = 0;
        while (p < rest.size()) {
            const char c = rest[p];
            // Backslashes and line breaks count as separators, so remains of joined continuation
            // lines do no harm.
            if (c == ' ' || c == '\t' || c == ',' || c == '\\' || c == '\r' || c == '\n') {
                ++p;
            } else if (p + 1 < rest.size() && IsHex(c) && IsHex(rest[p + 1])) {
                v.Data += static_cast<char>(HexValue(c) * 16 + HexValue(rest[p + 1]));
                p += 2;
            } else {
                // A single digit or a foreign character ends the reading; the bytes before it stay
                // in Data.
                v.Malformed = true;
                break;
            }
        }
    } else {
        v.Malformed = true;
    }
    return v;
}

// The first match wins. The pointer leads into `values` and holds only as long as that list is
// neither changed nor destroyed.
const HiveValue* FindValueNamed(const QList<HiveValue>& values, const QString& name) {
    for (const HiveValue& v : values)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

QString StringData(const QByteArray& data) {
    QString text;
    // An odd last byte is ignored and a missing NUL is accepted. Data holding several strings
    // yields just the first.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t c = char16_t(quint8(data[i]) | (quint8(data[i + 1]) << 8));
        if (c == 0) break;
        text += QChar(c);
    }
    return text;
}

// WriteString parses this line again and dereferences the result unchecked, so it must remain
// readable by ParseValueLine. An empty name gives @="text".
QByteArray FormatStringValue(const QString& name, const QString& text) {
    QByteArray line = name.isEmpty() ? QByteArray("@") : '"' + EscapeRegText(name, "\"") + '"';
    return line + "=\"" + EscapeRegText(text, "\"") + '"';
}

QByteArray FileTimeHex(qint64 unixSeconds, qint64 ticks100ns) {
    // FILETIME counts 100-ns steps from 1601, so the constant moves the start from 1970: zero
    // seconds and ticks give 19db1ded53e8000, without leading zeros.
    const quint64 ft = quint64(unixSeconds) * 10000000ull + quint64(ticks100ns) + 116444736000000000ull;
    return QByteArray::number(ft, 16);
}
