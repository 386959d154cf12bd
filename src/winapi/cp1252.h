#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252 by hand: the five bytes the code page leaves undefined must map to
// U+0081 etc. and back, as Windows does, so that every byte of a game file round-trips.
QString DecodeCp1252(QByteArrayView bytes);
QByteArray EncodeCp1252(QStringView text);
// As Wine hands a program names and texts in Windows-1252: a character that the code page lacks
// becomes its likeness where it has one (Ω as O), else '?', each UTF-16 code unit one byte.
QByteArray EncodeCp1252BestFit(QStringView text);

// A character's code, from a text or from Windows-1252 bytes.
inline char16_t CharCode(QChar c) {
    return c.unicode();
}
inline char16_t CharCode(char c) {
    return static_cast<unsigned char>(c);
}

// A text or its bytes without the leading and trailing characters that `blank` (given each
// character's code) calls blanks.
template <typename View, typename Blank> View TrimEnds(View text, Blank blank) {
    qsizetype b = 0, e = text.size();
    while (b < e && blank(CharCode(text[b])))
        ++b;
    while (e > b && blank(CharCode(text[e - 1])))
        --e;
    return text.sliced(b, e - b);
}

// Trims every leading and trailing character with a code of 32 or less.
QString TrimText(QStringView text);
