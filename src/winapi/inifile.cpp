#include "winapi/inifile.h"

#include "os/filename.h"
#include "os/filereading.h"
#include "save/atomicfile.h"
#include "save/replacementset.h"
#include "winapi/cp1252.h"
#include "winapi/exception.h"
#include "winapi/logging.h"
#include "winapi/textlist.h"
#include "winapi/wineprefix.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <fcntl.h>
#include <unistd.h>

namespace {

const qsizetype kMaxValue = 2047;

// Wine's blanks around names and values: tab, LF, VT, FF, CR, space and ^Z (DOS's end of
// file); other control bytes and the no-break space belong to the name.
bool IsBlank(char16_t c) {
    return (c >= 9 && c <= 13) || c == 32 || c == 0x1a;
}
QByteArrayView TrimBlanks(QByteArrayView bytes) {
    return TrimEnds(bytes, IsBlank);
}
QString TrimBlanks(QStringView text) {
    return TrimEnds(text, IsBlank).toString();
}
// Names and values are C strings for Wine: a NUL ends them.
QByteArrayView UpToNul(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

// Wine compares section and key names folding A-Z only: "Café" is not "CAFÉ".
bool SameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i].unicode()) != fold(b[i].unicode())) return false;
    return true;
}

// A quoted text loses its quotes (both ' or both ").
QStringView Unquoted(QStringView text) {
    if (text.size() >= 2 && (text[0] == u'"' || text[0] == u'\'') && text.back() == text[0])
        return text.sliced(1, text.size() - 2);
    return text;
}

// Wine cuts a value (or the default) to the buffer first and then drops the closing quote it
// assumes at the end: a quoted value exactly as long as the buffer allows comes back one shorter.
QString CutToBuffer(QStringView text) {
    const QStringView unquoted = Unquoted(text);
    const bool quoted = unquoted.size() != text.size();
    return unquoted.left(quoted && unquoted.size() == kMaxValue ? kMaxValue - 1 : kMaxValue).toString();
}

} // namespace

QStringList CutNameList(const QStringList& names, qsizetype bufferSize) {
    QString joined;
    for (const QString& n : names)
        joined += n + QChar(0);
    if (joined.size() + 1 > bufferSize) joined = joined.left(bufferSize - 2) + QChar(0);
    QStringList result;
    for (const QString& part : joined.split(QChar(0))) {
        if (part.isEmpty()) break;
        result << part;
    }
    return result;
}

IniFile::IniFile(QString fileName, WriteMode mode, ReplacementSet* save)
    : m_fileName(std::move(fileName)), m_mode(mode), m_save(save) {}

void IniFile::Load() {
    if (m_loaded) return;
    m_loaded = true;
    m_data.clear();
    if (const auto host = WinToHostPath(m_fileName)) ReadFromDisk(*host);
    Parse();
}

bool IniFile::ReadFromDisk(const QString& host) {
    QByteArray raw;
    // Within a save, a file the save has prepared already reads as its new content.
    const std::optional<QString> prepared = m_save ? m_save->PreparedContent(host) : std::nullopt;
    const bool ok = ReadWholeFile(prepared.value_or(host), raw, kMaxIniFileSize);
    m_encoding = IniEncoding::Ansi;
    if (raw.startsWith("\xEF\xBB\xBF")) {
        m_encoding = IniEncoding::Utf8;
        m_data = raw.sliced(3);
    } else if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF")) {
        m_encoding = raw[0] == '\xFF' ? IniEncoding::Utf16LE : IniEncoding::Utf16BE;
        QStringDecoder decode(m_encoding == IniEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE);
        m_data = QString(decode(QByteArrayView(raw).sliced(2))).toUtf8();
    } else {
        m_data = raw;
    }
    return ok;
}

QString IniFile::Decode(QByteArrayView bytes) const {
    return m_encoding == IniEncoding::Ansi ? DecodeCp1252(bytes) : QString::fromUtf8(bytes);
}

QByteArray IniFile::Encode(QStringView text) const {
    return m_encoding == IniEncoding::Ansi ? EncodeCp1252(text) : text.toUtf8();
}

void IniFile::Flush(const QString& host) {
    bool ok;
    switch (m_encoding) {
    case IniEncoding::Ansi:
        ok = m_save ? m_save->Add(host, {m_data}) : WriteFileAtomically(host, m_data);
        break;
    case IniEncoding::Utf8:
        ok = m_save ? m_save->Add(host, {QByteArrayView("\xEF\xBB\xBF"), m_data})
                    : WriteFileAtomically(host, {QByteArrayView("\xEF\xBB\xBF"), m_data});
        break;
    default: {
        QStringEncoder encode(m_encoding == IniEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE,
                              QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encode(QString::fromUtf8(m_data));
        ok = m_save ? m_save->Add(host, {bytes}) : WriteFileAtomically(host, bytes);
    }
    }
    if (!ok) RaiseWriteError();
}

void IniFile::Parse() {
    m_lines.clear();
    m_sections.clear();
    const char* d = m_data.constData();
    const qsizetype n = m_data.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && d[end] != '\r' && d[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < n) next += (d[next] == '\r' && next + 1 < n && d[next + 1] == '\n') ? 2 : 1;
        m_lines.append({pos, end, next});
        pos = next;
    }
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        const QByteArrayView content = TrimBlanks(QByteArrayView(d + l.start, l.end - l.start));
        // A header needs its "]" (the last one on the line); "[Game" alone is a key line of
        // the section before, as Wine reads it.
        if (content.isEmpty() || content[0] != '[') continue;
        const qsizetype close = content.lastIndexOf(']');
        if (close < 0) continue;
        const QByteArrayView name = content.sliced(1, close - 1);
        if (!m_sections.isEmpty()) m_sections.last().last = i;
        m_sections.append({Decode(UpToNul(TrimBlanks(name))), i, i + 1, m_lines.size()});
    }
}

const IniFile::Section* IniFile::FindSection(const QString& section) const {
    const QString wanted = TrimBlanks(section);
    for (const Section& s : m_sections)
        if (SameName(s.name, wanted)) return &s;
    return nullptr;
}

bool IniFile::KeyOfLine(qsizetype line, QString& key, qsizetype& eq) const {
    const Line& l = m_lines[line];
    const QByteArrayView raw(m_data.constData() + l.start, l.end - l.start);
    if (TrimBlanks(raw).isEmpty()) return false;
    const qsizetype e = raw.indexOf('=');
    // A line without "=" is a key without a value: it hides a later line of the same key.
    // A line starting with ";" is a key too when asked for by its name, but no key lists it.
    key = Decode(UpToNul(TrimBlanks(e < 0 ? raw : raw.first(e))));
    eq = e < 0 ? -1 : l.start + e;
    return true;
}

qsizetype IniFile::FindKey(const Section& s, const QString& key) const {
    const QString wanted = TrimBlanks(key);
    QString name;
    qsizetype eq;
    for (qsizetype i = s.first; i < s.last; ++i)
        if (KeyOfLine(i, name, eq) && SameName(name, wanted)) return i;
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
    Load();
    const Section* s = FindSection(section);
    const qsizetype line = s ? FindKey(*s, key) : -1;
    QString name;
    qsizetype eq = -1;
    if (line >= 0) KeyOfLine(line, name, eq);
    if (eq < 0) {
        // The default loses its trailing spaces but the first character, and its quotes.
        qsizetype n = defaultValue.size();
        while (n > 1 && defaultValue[n - 1] == u' ')
            --n;
        // Then it is cut as a value is.
        return CutToBuffer(QStringView(defaultValue).left(n));
    }
    const QByteArrayView value =
        UpToNul(TrimBlanks(QByteArrayView(m_data.constData() + eq + 1, m_lines[line].end - eq - 1)));
    return CutToBuffer(Decode(value));
}

void IniFile::RaiseWriteError() const {
    qCWarning(lcWinApi).noquote() << "refused to write" << m_fileName << "- it cannot be written";
    throw EIniFileException(QStringLiteral("nach %1 kann nicht geschrieben werden").arg(m_fileName));
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const auto host = WinToHostPath(m_fileName);
    if (!host) RaiseWriteError();
    // Against the file as it is now on disk; gathered writes build on each other.
    if (!m_dirty) {
        m_loaded = true;
        const bool exists = Exists(*host);
        if (!ReadFromDisk(*host) && exists) RaiseWriteError();
        Parse();
    }
    if (IsWriteProtected(*host)) RaiseWriteError();

    const QByteArray val = Encode(value);
    const QByteArray crlf("\r\n");
    QByteArray out;
    const Section* s = FindSection(section);
    if (s) {
        const qsizetype line = FindKey(*s, key);
        if (line >= 0) {
            const Line& l = m_lines[line];
            QString name;
            qsizetype eq;
            KeyOfLine(line, name, eq);
            if (eq >= 0 && TrimBlanks(QByteArrayView(m_data.constData() + eq + 1, l.end - eq - 1)) == val)
                return;
            // A bare key line gets its "=" and the value.
            const qsizetype nameEnd = eq < 0 ? l.end : eq;
            const QByteArrayView before(m_data.constData() + l.start, nameEnd - l.start);
            qsizetype lead = 0;
            while (lead < before.size() && IsBlank(CharCode(before[lead])))
                ++lead;
            out = m_data.left(l.start);
            out += before.first(lead);
            out += TrimBlanks(before);
            out += '=';
            out += val;
            out += m_data.mid(l.end);
        } else {
            qsizetype at = s->last;
            while (at > s->first) {
                const Line& l = m_lines[at - 1];
                if (!TrimBlanks(QByteArrayView(m_data.constData() + l.start, l.end - l.start)).isEmpty())
                    break;
                --at;
            }
            const Line& prev = m_lines[at - 1];
            out = m_data.left(prev.next);
            if (prev.next == prev.end) out += crlf;
            out += Encode(TrimBlanks(key)) + '=' + val + crlf;
            out += m_data.mid(prev.next);
        }
    } else {
        out = m_data;
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r')) out += crlf;
        out += '[' + Encode(TrimBlanks(section)) + ']' + crlf;
        out += Encode(TrimBlanks(key)) + '=' + val + crlf;
    }
    m_data = out;
    Parse();
    if (m_mode == OnUpdate) {
        m_dirty = true;
        return;
    }
    Flush(*host);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::ReadSections(QStringList& list) {
    Load();
    list.clear();
    QStringList names;
    for (const Section& s : m_sections)
        if (!s.name.isEmpty()) names << s.name; // Wine lists no "[]" section
    list = CutNameList(names);
}

void IniFile::ReadSection(const QString& section, QStringList& list) {
    Load();
    list.clear();
    const Section* s = FindSection(section);
    if (!s) return;
    QStringList names;
    QString name;
    qsizetype eq;
    // Wine lists the lines with "=" only, and no comment.
    for (qsizetype i = s->first; i < s->last; ++i)
        if (KeyOfLine(i, name, eq) && eq >= 0 && !name.startsWith(u';')) names << name;
    list = CutNameList(names);
}

void IniFile::ReadSectionValues(const QString& section, QStringList& list) {
    QStringList keys;
    ReadSection(section, keys);
    for (const QString& key : keys) {
        const QString value = ReadString(section, key, QString());
        const qsizetype i = IndexOfName(list, key);
        if (!value.isEmpty()) {
            if (i < 0)
                list << key + u'=' + value;
            else
                list[i] = key + u'=' + value;
        } else if (i >= 0) {
            list.removeAt(i);
        }
    }
}

void IniFile::UpdateFile() {
    const auto host = WinToHostPath(m_fileName);
    if (m_dirty) {
        if (!host) RaiseWriteError();
        Flush(*host);
        m_dirty = false;
        return;
    }
    // Every write was synced before its rename; sync once more for writes made by others.
    if (!host) return;
    const int fd = ::open(EncodeFileName(*host).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
