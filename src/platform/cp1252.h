#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252 by hand: the five bytes the code page leaves undefined must map to
// U+0081 etc. and back, as Windows does, so that every byte of a game file round-trips.
QString DecodeCp1252(QByteArrayView bytes);
QByteArray EncodeCp1252(QStringView text);

// Trims every leading and trailing character with a code of 32 or less.
QString TrimText(QStringView text);
QByteArrayView TrimBytes(QByteArrayView bytes);
