#pragma once
// The values of Wine's hive files, line by line: how Wine escapes a text, writes a value and
// stamps a key.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

enum : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

struct HiveValue {
    QString Name; // empty for the default value (@)
    quint32 Type = REG_NONE;
    QByteArray Data; // raw data as Windows stores it (strings as UTF-16LE with their NUL)
    bool Malformed = false;
};

// Escapes a text as Wine writes it: pure ASCII, C escapes, \x for everything above 127.
// `delims` are the characters that need a backslash besides the backslash itself.
QByteArray EscapeRegText(QStringView text, const char* delims);
// Reads an escaped text from `pos` up to an unescaped `delim` (or the end); pos ends on the
// delimiter. Raw UTF-8 is accepted as well.
QString UnescapeRegText(QByteArrayView line, qsizetype& pos, char delim);

// Parses one value line ("name"=... or @=..., continuation lines already joined).
std::optional<HiveValue> ParseValueLine(QByteArrayView line);
// The value of that name (case ignored) among a key's values, or null.
const HiveValue* FindValueNamed(const QList<HiveValue>& values, const QString& name);
// The text of string data (REG_SZ, REG_EXPAND_SZ): UTF-16LE up to its NUL.
QString StringData(const QByteArray& data);

// The line Wine writes for a REG_SZ value.
QByteArray FormatStringValue(const QString& name, const QString& text);

// The Wine FILETIME text for a moment in Unix seconds and 100-ns ticks.
QByteArray FileTimeHex(qint64 unixSeconds, qint64 ticks100ns);
