#include "wine/hivetext.h"

#include "os/pagedfile.h"
#include "wine/regtext.h"

#include <cstring>

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// End of the line that starts at `pos` (offset of '\n' or the data's end), without a '\r'.
qsizetype ContentEnd(const QByteArray& d, qsizetype pos, qsizetype& next) {
    const char* nl = static_cast<const char*>(std::memchr(d.constData() + pos, '\n', size_t(d.size() - pos)));
    const qsizetype at = nl ? nl - d.constData() : d.size();
    next = nl ? at + 1 : at;
    return at > pos && d[at - 1] == '\r' ? at - 1 : at;
}

// Offset of the first `c` at or after `from` in the line that no backslash escapes (a backslash
// takes the character after it), or -1. `from` is where escapes begin: an unescaped `c` ends a
// run of backslashes that pair up.
qsizetype UnescapedAt(QByteArrayView line, qsizetype from, char c) {
    for (qsizetype at = from; at < line.size(); ++at) {
        const void* hit = std::memchr(line.data() + at, c, size_t(line.size() - at));
        if (!hit) return -1;
        at = static_cast<const char*>(hit) - line.data();
        qsizetype run = 0;
        while (at - run > from && line[at - run - 1] == '\\')
            ++run;
        if (run % 2 == 0) return at;
    }
    return -1;
}

// Offset of the unescaped closing ']' of a key line, or -1.
qsizetype HeaderClose(QByteArrayView line) {
    return UnescapedAt(line, 1, ']');
}

bool IsSimpleName(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() > 126 || c == u'[' || c == u']' || c == u'"') return false;
    return true;
}

// Offset of the "=" of a value line ("name"= or @=, blanks allowed before it), or -1.
qsizetype ValueEquals(QByteArrayView line) {
    qsizetype pos = 1;
    if (line.isEmpty() || (line[0] != '"' && line[0] != '@')) return -1;
    if (line[0] == '"') {
        // The name's end, found as UnescapeRegText finds it: an escape takes the character after
        // the backslash, and no hex or octal digit of one is a quote.
        pos = UnescapedAt(line, 1, '"');
        if (pos < 0) return -1;
        ++pos;
    }
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    return pos < line.size() && line[pos] == '=' ? pos : -1;
}

bool IsHexValue(QByteArrayView line) {
    qsizetype pos = ValueEquals(line);
    if (pos < 0) return false;
    ++pos;
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    return line.sliced(pos).startsWith("hex");
}

bool EndsWithBackslash(QByteArrayView line) {
    qsizetype e = line.size();
    while (e > 0 && (line[e - 1] == ' ' || line[e - 1] == '\t'))
        --e;
    return e > 0 && line[e - 1] == '\\';
}

} // namespace

QByteArray NewHiveHeader(bool machine, const QString& arch) {
    QByteArray h = "WINE REGISTRY Version 2\n";
    h += machine ? ";; All keys relative to REGISTRY\\\\Machine\n"
                 : ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n";
    h += "\n#arch=" + arch.toLatin1() + "\n";
    return h;
}

bool HiveText::HasHeader() const {
    return m_data.startsWith("WINE REGISTRY Version 2\n") || m_data.startsWith("WINE REGISTRY Version 2\r\n");
}

QString HiveText::Arch() const {
    // The #arch line stands among the first lines, before any key.
    const QByteArray head = QByteArray::fromRawData(m_data.constData(), qMin<qsizetype>(m_data.size(), 4096));
    qsizetype pos = 0, next = 0;
    for (int line = 0; line < 16 && pos < head.size(); ++line, pos = next) {
        const qsizetype end = ContentEnd(head, pos, next);
        const QByteArrayView l(head.constData() + pos, end - pos);
        if (l.startsWith("#arch=")) return QString::fromLatin1(l.sliced(6)).trimmed();
        if (l.startsWith('[')) break;
        if (next == pos) break;
    }
    return QString();
}

bool HiveText::IsWellFormed() const {
    if (!HasHeader()) return false;
    qsizetype pos = 0, next = 0;
    ContentEnd(m_data, 0, next);
    pos = next;
    bool continuation = false;
    while (pos < m_data.size()) {
        const qsizetype end = ContentEnd(m_data, pos, next);
        const QByteArrayView l(m_data.constData() + pos, end - pos);
        if (continuation) {
            if (l.isEmpty() || (l[0] != ' ' && l[0] != '\t')) return false;
            continuation = EndsWithBackslash(l);
        } else if (l.isEmpty() || l[0] == ';' || l[0] == '#') {
        } else if (l[0] == '[') {
            if (HeaderClose(l) < 0) return false;
        } else if (l[0] == '"' || l[0] == '@') {
            if (ValueEquals(l) < 0) return false;
            continuation = EndsWithBackslash(l) && IsHexValue(l);
        } else {
            bool blank = true;
            for (char c : l)
                if (c != ' ' && c != '\t') blank = false;
            if (!blank) return false;
        }
        pos = next;
    }
    return !continuation;
}

HiveText::Match HiveText::MatchHeader(qsizetype ls, qsizetype le, const QString& keyPath,
                                      const QByteArray& escaped) const {
    const char* raw = m_data.constData() + ls + 1;
    const qsizetype rn = le - ls - 1;
    if (!escaped.isEmpty()) {
        qsizetype i = 0, j = 0;
        bool slow = false;
        while (true) {
            if (j == escaped.size()) {
                if (i < rn && raw[i] == ']') return Match::Exact;
                if (i + 1 < rn && raw[i] == '\\' && raw[i + 1] == '\\') return Match::Parent;
                if (i < rn && (raw[i] == '\\' || static_cast<unsigned char>(raw[i]) >= 0x80)) slow = true;
                break;
            }
            if (i >= rn) return Match::None;
            const char r = raw[i];
            if (static_cast<unsigned char>(r) >= 0x80) {
                slow = true;
                break;
            }
            if (r == '\\') {
                if (i + 1 < rn && raw[i + 1] == '\\') {
                    if (escaped[j] != '\\') return Match::None;
                    i += 2;
                    j += 2;
                    continue;
                }
                slow = true;
                break;
            }
            if (Lower(r) != Lower(escaped[j])) return Match::None;
            ++i;
            ++j;
        }
        if (!slow) return Match::None;
    }
    qsizetype p = 1;
    const QByteArrayView line(m_data.constData() + ls, le - ls);
    const QString path = UnescapeRegText(line, p, ']');
    if (path.compare(keyPath, Qt::CaseInsensitive) == 0) return Match::Exact;
    if (path.size() > keyPath.size() && path[keyPath.size()] == u'\\' &&
        QStringView(path).left(keyPath.size()).compare(keyPath, Qt::CaseInsensitive) == 0)
        return Match::Parent;
    return Match::None;
}

namespace {
// The bytes of a hive held in memory, as the binary search reads them.
struct MemorySource {
    const QByteArray& data;
    qint64 Size() const { return data.size(); }
    char At(qint64 pos) const { return data.at(qsizetype(pos)); }
    qint64 Find(char c, qint64 from, qint64 limit) const {
        limit = qMin(limit, Size());
        if (from >= limit) return -1;
        const void* hit = std::memchr(data.constData() + from, c, size_t(limit - from));
        return hit ? static_cast<const char*>(hit) - data.constData() : -1;
    }
    QByteArray Range(qint64 from, qint64 to) const { return data.mid(qsizetype(from), qsizetype(to - from)); }
};

// The same read by pages from the file.
struct PagedSource {
    PagedFile& file;
    qint64 Size() const { return file.Size(); }
    char At(qint64 pos) const { return file.At(pos); }
    qint64 Find(char c, qint64 from, qint64 limit) const { return file.Find(c, from, limit); }
    QByteArray Range(qint64 from, qint64 to) const { return file.Range(from, to); }
};

// The offset of the key's header line found by a binary search in Wine's order of keys,
// or -1. Wine writes the keys depth first, siblings sorted by their lower-case names.
// With `near` (not negative), the search first narrows the range around that offset in
// growing steps, as hives alike hold the key at about the same place; it then sets `near`
// to where the key is or would be.
template <typename Source>
qint64 SearchHeader(const Source& src, const QString& keyPath, qint64* near = nullptr) {
    const qint64 n = src.Size();
    // Each probe looks at most this far: Wine's lines are short, and a hive with a line
    // of gigabytes must not be read to its end at every step.
    const qint64 kWindow = 64 * 1024;
    auto lineEnd = [&](qint64 at) {
        const qint64 limit = qMin(n, at + kWindow);
        const qint64 nl = src.Find('\n', at, limit);
        return nl >= 0 ? nl : limit;
    };
    const QStringList wanted = keyPath.toLower().split(u'\\');
    const QByteArray plain = IsSimpleName(keyPath) ? keyPath.toLower().toLatin1() : QByteArray();
    auto slowCompare = [&](qint64 at) {
        qsizetype p = 1;
        const QByteArray line = src.Range(at, lineEnd(at));
        const QStringList parts = UnescapeRegText(line, p, ']').toLower().split(u'\\');
        for (qsizetype i = 0; i < qMin(parts.size(), wanted.size()); ++i)
            if (const int c = parts[i].compare(wanted[i]); c != 0) return c;
        return int(parts.size() - wanted.size());
    };
    // Component by component; the end of a name comes before any character.
    auto compare = [&](qint64 at) {
        if (plain.isEmpty()) return slowCompare(at);
        qint64 i = at + 1;
        qsizetype j = 0;
        while (true) {
            const char ri = i < n ? src.At(i) : '\n';
            const bool rawEnd = i >= n || ri == ']' || ri == '\n';
            const bool rawSep = !rawEnd && ri == '\\' && i + 1 < n && src.At(i + 1) == '\\';
            const bool wantEnd = j >= plain.size();
            const bool wantSep = !wantEnd && plain[j] == '\\';
            if (rawEnd || wantEnd) return rawEnd && wantEnd ? 0 : rawEnd ? -1 : 1;
            if (rawSep || wantSep) {
                if (rawSep && wantSep) {
                    i += 2;
                    ++j;
                    continue;
                }
                return rawSep ? -1 : 1;
            }
            const unsigned char r = static_cast<unsigned char>(ri);
            if (r >= 0x80 || r == '\\') return slowCompare(at); // an escape: decode it
            const unsigned char w = static_cast<unsigned char>(plain[j]);
            const unsigned char lr = r >= 'A' && r <= 'Z' ? r + 32 : r;
            if (lr != w) return lr < w ? -1 : 1;
            ++i;
            ++j;
        }
    };
    // The first key line from pos on within the window; a probe that finds none looks left.
    auto headerFrom = [&](qint64 pos) -> qint64 {
        const qint64 limit = qMin(n, pos + kWindow);
        for (; pos < limit; ++pos) {
            if (src.At(pos) == '[' && (pos == 0 || src.At(pos - 1) == '\n')) return pos;
            pos = lineEnd(pos);
        }
        return -1;
    };
    // The key's header, if there, starts in [lo, hi). A probe at mid (lo <= mid < hi) looks at
    // the first header from mid on and narrows the range: true when that header is the key's.
    qint64 lo = 0, hi = n, found = -1;
    auto probe = [&](qint64 mid) {
        const qint64 at = headerFrom(mid);
        if (at < 0 || at >= hi) {
            hi = mid;
            return false;
        }
        const int c = compare(at);
        if (c == 0) {
            found = at;
            return true;
        }
        if (c < 0)
            lo = at + 1;
        else
            hi = mid;
        return false;
    };
    auto done = [&](qint64 at) {
        if (near) *near = at;
        return found;
    };
    if (near && *near >= 0 && *near < n) {
        const qint64 start = *near;
        // Steps out to both sides until the range lies between them (or they reach its ends).
        for (qint64 step = kFirstHiveStep; lo < hi; step *= 4) {
            if (start + step > lo && start + step < hi && probe(start + step)) return done(found);
            if (start - step > lo && start - step < hi && probe(start - step)) return done(found);
            if (start + step >= hi && start - step <= lo) break;
        }
    }
    while (lo < hi)
        if (probe(lo + (hi - lo) / 2)) return done(found);
    return done(lo);
}

// The end of the block whose header line starts at `header`: the next key line or the end.
template <typename Source> qint64 BlockEnd(const Source& src, qint64 header) {
    const qint64 n = src.Size();
    qint64 nl = src.Find('\n', header, n);
    qint64 q = nl >= 0 ? nl + 1 : n;
    while (q < n && src.At(q) != '[') {
        nl = src.Find('\n', q, n);
        q = nl >= 0 ? nl + 1 : n;
    }
    return q;
}
} // namespace

HiveText::Block HiveText::BlockAt(qsizetype header) const {
    return Block{header, qsizetype(BlockEnd(MemorySource{m_data}, header))};
}

std::optional<HiveText::Block> HiveText::FindBlockQuickly(const QString& keyPath, qsizetype tailBytes) const {
    const qint64 at = SearchHeader(MemorySource{m_data}, keyPath);
    if (at >= 0) return BlockAt(at);
    // Keys added by other programs than Wine itself (this one appends) sit after the order.
    bool parent;
    return Scan(keyPath, false, parent, qMax<qsizetype>(0, m_data.size() - tailBytes));
}

std::optional<QList<HiveValue>> FindValuesQuickly(PagedFile& file, const QString& keyPath, qint64 tailBytes,
                                                  qint64* near) {
    const PagedSource src{file};
    const qint64 n = src.Size();
    const qint64 at = SearchHeader(src, keyPath, near);
    if (at >= 0) {
        const HiveText block(src.Range(at, BlockEnd(src, at)));
        return block.Values({0, block.Data().size()});
    }
    if (tailBytes <= 0) return std::nullopt;
    // The tail from its first whole line on.
    const qint64 from = qMax<qint64>(0, n - tailBytes);
    QByteArray tail = src.Range(from > 0 ? from - 1 : 0, n);
    if (from > 0) {
        const qsizetype nl = tail.indexOf('\n');
        tail = nl < 0 ? QByteArray() : tail.mid(nl + 1);
    }
    const HiveText text(tail);
    const auto block = text.FindBlock(keyPath);
    if (!block) return std::nullopt;
    return text.Values(*block);
}

bool HasHiveHeader(PagedFile& file) {
    return HiveText(file.Range(0, 32)).HasHeader();
}

QString HiveArch(PagedFile& file) {
    return HiveText(file.Range(0, 4096)).Arch();
}

std::optional<HiveText::Block> HiveText::Scan(const QString& keyPath, bool wantParent, bool& parentSeen,
                                              qsizetype from) const {
    parentSeen = false;
    const QByteArray escaped = IsSimpleName(keyPath) ? EscapeRegText(keyPath, "[]") : QByteArray();
    const qsizetype n = m_data.size();
    const char* d = m_data.constData();
    // Jump from '[' to '[': key lines are the only lines that start with one.
    qsizetype pos = from;
    while (pos < n) {
        const char* open = static_cast<const char*>(std::memchr(d + pos, '[', size_t(n - pos)));
        if (!open) break;
        const qsizetype at = open - d;
        const char* nl = static_cast<const char*>(std::memchr(open, '\n', size_t(n - at)));
        const qsizetype end = nl ? nl - d : n;
        if (at == 0 || d[at - 1] == '\n') {
            const Match m = MatchHeader(at, end, keyPath, escaped);
            if (m == Match::Exact) return BlockAt(at);
            if (m == Match::Parent) {
                parentSeen = true;
                if (wantParent) return std::nullopt;
            }
        }
        pos = nl ? end + 1 : n;
    }
    return std::nullopt;
}

std::optional<HiveText::Block> HiveText::FindBlock(const QString& keyPath) const {
    bool parent;
    return Scan(keyPath, false, parent);
}

bool HiveText::KeyExists(const QString& keyPath) const {
    bool parent;
    return Scan(keyPath, true, parent).has_value() || parent;
}

QList<HiveValue> HiveText::Values(const Block& block) const {
    QList<HiveValue> values;
    qsizetype pos = block.header, next = 0;
    ContentEnd(m_data, pos, next);
    pos = next;
    while (pos < block.end) {
        qsizetype end = ContentEnd(m_data, pos, next);
        QByteArray line(m_data.constData() + pos, end - pos);
        pos = next;
        if (line.isEmpty() || (line[0] != '"' && line[0] != '@')) continue;
        if (IsHexValue(line)) {
            // Each physical line says whether another follows.
            bool more = EndsWithBackslash(line);
            while (more && pos < block.end) {
                end = ContentEnd(m_data, pos, next);
                const QByteArrayView part(m_data.constData() + pos, end - pos);
                line += part;
                more = EndsWithBackslash(part);
                pos = next;
            }
        }
        if (auto v = ParseValueLine(line)) values.append(*v);
    }
    return values;
}

void HiveText::SetValue(const QString& keyPath, const std::optional<std::pair<QString, QString>>& value,
                        qint64 unixSeconds, qint64 ticks100ns) {
    const Edit edit = PlanValue(keyPath, value, unixSeconds, ticks100ns);
    m_data = m_data.first(edit.from) + edit.text + m_data.sliced(edit.to);
}

HiveText::Edit HiveText::PlanValue(const QString& keyPath,
                                   const std::optional<std::pair<QString, QString>>& value,
                                   qint64 unixSeconds, qint64 ticks100ns) const {
    const QByteArray stamp = QByteArray::number(unixSeconds);
    const QByteArray timeLine = "#time=" + FileTimeHex(unixSeconds, ticks100ns);
    const auto block = FindBlock(keyPath);
    if (!block) {
        Edit edit{m_data.size(), m_data.size(), QByteArray()};
        if (!m_data.isEmpty() && !m_data.endsWith('\n')) edit.text += '\n';
        edit.text += "\n[" + EscapeRegText(keyPath, "[]") + "] " + stamp + '\n' + timeLine + '\n';
        if (value) edit.text += FormatStringValue(value->first, value->second) + '\n';
        return edit;
    }
    // Rebuild only this block's lines.
    QList<QByteArray> lines;
    {
        qsizetype pos = block->header, next = 0;
        while (pos < block->end) {
            const qsizetype end = ContentEnd(m_data, pos, next);
            lines.append(QByteArray(m_data.constData() + pos, end - pos));
            pos = next;
        }
    }
    const bool crlf = m_data.indexOf("\r\n", block->header) == m_data.indexOf('\n', block->header) - 1;
    const QByteArray eol = crlf ? "\r\n" : "\n";
    const qsizetype close = HeaderClose(lines[0]);
    lines[0] = lines[0].left(close + 1) + ' ' + stamp;
    if (lines.size() > 1 && lines[1].startsWith("#time="))
        lines[1] = timeLine;
    else
        lines.insert(1, timeLine);
    if (value) {
        bool replaced = false;
        for (qsizetype i = 1; i < lines.size() && !replaced; ++i) {
            const QByteArray& l = lines[i];
            if (l.isEmpty() || (l[0] != '"' && l[0] != '@')) continue;
            qsizetype span = 1;
            if (IsHexValue(l))
                while (EndsWithBackslash(lines[i + span - 1]) && i + span < lines.size())
                    ++span;
            QString name;
            if (l[0] == '"') {
                qsizetype p = 1;
                name = UnescapeRegText(l, p, '"');
            }
            if (name.compare(value->first, Qt::CaseInsensitive) != 0) continue;
            lines[i] = FormatStringValue(name, value->second);
            lines.remove(i + 1, span - 1);
            replaced = true;
        }
        if (!replaced) {
            // After the block's last line of content; a continuation line belongs to its
            // value even when it holds only blanks.
            qsizetype at = 1;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                if (lines[i].trimmed().isEmpty()) continue;
                if (IsHexValue(lines[i]))
                    while (EndsWithBackslash(lines[i]) && i + 1 < lines.size())
                        ++i;
                at = i + 1;
            }
            lines.insert(at, FormatStringValue(value->first, value->second));
        }
    }
    QByteArray text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // The last line keeps whatever ending it had (none at the end of the file).
        if (i + 1 < lines.size() || (block->end > 0 && m_data[block->end - 1] == '\n')) text += eol;
    }
    return Edit{block->header, block->end, text};
}
