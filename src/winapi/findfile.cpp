#include "winapi/findfile.h"

#include "os/filename.h"
#include "winapi/cp1252.h"
#include "winapi/wineprefix.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>

quint32 HostFileAttributes(const QString& hostPath, const QString& name) {
    const QByteArray native = EncodeFileName(hostPath);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) return 0;
    quint32 attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if ((st.st_mode & 0222) == 0) attr |= faReadOnly;

    // As Wine reads Samba's attribute: at most 64 bytes (a longer value counts as none), "0x"
    // in lower case and hex digits to the end (a NUL ends it), else nothing.
    char value[65];
    const ssize_t n = ::getxattr(native.constData(), "user.DOSATTRIB", value, sizeof value - 1);
    if (n > 2 && value[0] == '0' && value[1] == 'x') {
        value[n] = '\0';
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 16);
        if (*end == '\0') attr |= static_cast<quint32>(parsed) & (faHidden | faSysFile);
    }
    // Wine shows every dot file hidden, whatever its attribute says.
    if (name.startsWith(u'.') && name != QStringLiteral(".") && name != QStringLiteral(".."))
        attr |= faHidden;
    return attr;
}

bool IsPathComponent(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'\\') && !name.contains(u'/');
}

char16_t WineUpper(char16_t c) {
    // Wine's case table maps a letter only where the capital maps back to it: ı, ſ, µ and the
    // title-case digraphs keep their form.
    const char16_t upper = QChar(c).toUpper().unicode();
    return QChar(upper).toLower().unicode() == c ? upper : c;
}

bool MatchesWildcard(QStringView name, QStringView pattern) {
    // Wine's matcher: after a '*' it jumps to the next place where the character following
    // the stars occurs, and after a mismatch it tries again one place further on; '.' and '*'
    // at the end of the pattern match nothing.
    auto same = [](QChar a, QChar b) { return WineUpper(a.unicode()) == WineUpper(b.unicode()); };
    qsizetype n = 0, m = 0, joker = -1, retry = 0;
    while (n < name.size() && m < pattern.size()) {
        if (pattern[m] == u'*') {
            while (m < pattern.size() && pattern[m] == u'*')
                ++m;
            if (m == pattern.size()) return true;
            joker = m;
            while (n < name.size() && !same(name[n], pattern[m]))
                ++n;
            retry = n;
        } else if (pattern[m] == u'?') {
            ++m;
            ++n;
        } else if (same(pattern[m], name[n])) {
            ++m;
            ++n;
            if (m == pattern.size()) {
                if (n == name.size()) return true;
                if (joker >= 0) m = joker;
            }
        } else if (joker >= 0) {
            m = joker;
            n = ++retry;
        } else {
            return false;
        }
    }
    while (m < pattern.size() && (pattern[m] == u'.' || pattern[m] == u'*'))
        ++m;
    return n == name.size() && m == pattern.size();
}

namespace {
// Characters no 8.3 name holds; the short name Wine makes puts '_' in their place.
bool NotInShortName(char16_t c) {
    return c > 0x7f || QStringView(u"*?<>|\"+=,;[] ~.").contains(QChar(c));
}
} // namespace

bool IsDosName(QStringView name) {
    if (name.size() > 12) return false;
    if (name.startsWith(u'.')) return name == u"." || name == u"..";
    qsizetype dot = -1;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c > 0x7f || QStringView(u"*?<>|\"+=,;[] :/\\").contains(QChar(c))) return false;
        if (c == u'.') {
            if (dot >= 0) return false;
            dot = i;
        }
    }
    if (dot < 0) return name.size() <= 8;
    return dot <= 8 && name.size() - dot > 1 && name.size() - dot < 5;
}

QString WineShortName(QStringView name) {
    if (name.isEmpty() || IsDosName(name)) return QString();
    auto lower = [](QChar c) { return quint16(c.toLower().unicode()); };
    quint16 hash = 0xbeef;
    for (qsizetype i = 0; i + 1 < name.size(); ++i)
        hash = quint16((hash << 3) ^ (hash >> 5) ^ lower(name[i]) ^ (lower(name[i + 1]) << 8));
    hash = quint16((hash << 3) ^ (hash >> 5) ^ lower(name.back()));
    // The extension starts at the last dot that is neither the first nor the last character.
    qsizetype ext = -1;
    for (qsizetype i = 1; i + 1 < name.size(); ++i)
        if (name[i] == u'.') ext = i;
    auto dosChar = [](QChar c) { return NotInShortName(c.unicode()) ? QChar(u'_') : c.toUpper(); };
    QString out;
    for (qsizetype i = 0; i < 4 && i < name.size() && i != ext; ++i)
        out += dosChar(name[i]);
    out += QString(5 - out.size(), u'~');
    static const char16_t kHashChars[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    out += QChar(kHashChars[(hash >> 10) & 0x1f]);
    out += QChar(kHashChars[(hash >> 5) & 0x1f]);
    out += QChar(kHashChars[hash & 0x1f]);
    if (ext >= 0) {
        out += u'.';
        for (qsizetype i = ext + 1; i < name.size() && i <= ext + 3; ++i)
            out += dosChar(name[i]);
    }
    return out;
}

bool WineNameLess(const QString& a, const QString& b) {
    auto rank = [](const QString& n) {
        return n == QStringLiteral(".") ? 0 : n == QStringLiteral("..") ? 1 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = WineUpper(a[i].unicode()), y = WineUpper(b[i].unicode());
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b; // the same but for case: by the names as they are
}

namespace {
// One UTF-8 sequence from bytes[i] on, as Wine's decoder reads it: a lead byte says how many
// continuation bytes follow; the sequence ends, undecoded, at the first byte that does not
// continue it, at a value too large, an overlong form or a surrogate (the bytes read so far
// belong to it), and one cut off by the name's end takes the rest of the name with it.
std::optional<char32_t> DecodeSequence(QByteArrayView bytes, qsizetype& i) {
    static const unsigned char kFollowing[64] = {
        0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static const unsigned char kMask[4] = {0x7f, 0x1f, 0x0f, 0x07};
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) return lead;
    const int following = lead >= 0xC0 ? kFollowing[lead - 0xC0] : 0;
    if (following == 0) return std::nullopt; // a continuation byte, or no lead of UTF-8
    if (i + following > bytes.size()) {
        i = bytes.size();
        return std::nullopt;
    }
    char32_t value = lead & kMask[following];
    auto take = [&] { // the next byte into the value, when it continues the sequence
        const unsigned bits = static_cast<unsigned char>(bytes[i]) ^ 0x80u;
        if (bits >= 0x40) return false;
        value = (value << 6) | bits;
        return true;
    };
    if (following == 3) {
        if (!take()) return std::nullopt;
        ++i;
        if (value < 0x10) return std::nullopt; // overlong
    }
    if (following >= 2) {
        if (!take() || value >= (0x110000 >> 6)) return std::nullopt;
        ++i;
        if (value < 0x20 || (value >= (0xD800 >> 6) && value <= (0xDFFF >> 6))) return std::nullopt;
    }
    if (!take()) return std::nullopt;
    ++i;
    if (value < 0x80) return std::nullopt; // overlong
    return value;
}
} // namespace

QString WineWideName(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const std::optional<char32_t> value = DecodeSequence(bytes, i);
        if (!value) {
            out += QChar(0xFFFD);
        } else if (*value >= 0x10000) {
            out += QChar(QChar::highSurrogate(*value));
            out += QChar(QChar::lowSurrogate(*value));
        } else {
            out += QChar(char16_t(*value));
        }
    }
    return out;
}

QString GameFileName(const QString& wideName) {
    return DecodeCp1252(EncodeCp1252BestFit(wideName));
}

QList<FindEntry> FindFiles(const QString& winPattern, quint32 mask) {
    QList<FindEntry> result;
    qsizetype cut = qMax(winPattern.lastIndexOf(u'\\'), winPattern.lastIndexOf(u'/'));
    const QString dirPart = cut < 0 ? QString() : winPattern.left(cut + 1);
    const QString wild = winPattern.mid(cut + 1);
    const auto hostDir = WinToHostPath(dirPart);
    if (!hostDir || wild.isEmpty()) return result;

    DIR* d = ::opendir(EncodeFileName(*hostDir).constData());
    if (!d) return result;
    const quint32 excluding = (faHidden | faSysFile | faVolumeID | faDirectory) & ~mask;
    while (dirent* e = ::readdir(d)) {
        // Wine matches and orders the names as its wide functions see them; names with
        // characters Windows forbids (: ? " * | \\ < > and control characters) are listed as
        // they are, and the game counts them like any other.
        const QString name = WineWideName(e->d_name);
        // Like Wine, a name also matches through the short name it has for it.
        if (!MatchesWildcard(name, wild)) {
            const QString shortName = WineShortName(name);
            if (shortName.isEmpty() || !MatchesWildcard(shortName, wild)) continue;
        }
        const quint32 attr = HostFileAttributes(*hostDir + u'/' + DecodeFileName(e->d_name), name);
        if (attr == 0) continue; // dangling link or link loop
        if (attr & excluding) continue;
        result.append({name, attr});
    }
    ::closedir(d);
    std::sort(result.begin(), result.end(),
              [](const FindEntry& a, const FindEntry& b) { return WineNameLess(a.Name, b.Name); });
    // The game gets each name in its code page, as Wine maps it (a name with characters it
    // lacks may then name no file, or another one, as it does for the game).
    for (FindEntry& e : result)
        e.Name = GameFileName(e.Name);
    return result;
}

bool FileExists(const QString& winPath) {
    const auto host = WinToHostPath(winPath);
    if (!host) return false;
    struct stat st;
    return ::stat(EncodeFileName(*host).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}
