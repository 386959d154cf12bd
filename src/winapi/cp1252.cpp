/*
 * Converts between Windows-1252 bytes and UTF-16 one code unit per byte, both directions sharing
 * one table for 0x80 to 0x9F, and trims text by character code.
 */
#include "winapi/cp1252.h"

namespace {
// Indexed by byte minus 0x80; entries must stay distinct, or a byte would not encode back to
// itself.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}

QString DecodeCp1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Where char is signed, 0x80 would otherwise be negative and miss the table.
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray EncodeCp1252(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<char>(c);
        } else {
            // U+20AC matches at 0 and gives 0x80; U+0080 is in no entry and stays '?'.
            for (int k = 0; k < 32; ++k) {
                if (kHigh[k] == c) {
                    b = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        d[i] = b;
    }
    return out;
}

QString TrimText(QStringView text) {
    return TrimEnds(text, [](char16_t c) { return c <= 32; }).toString();
}
