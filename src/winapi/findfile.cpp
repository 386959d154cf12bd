#include "winapi/findfile.h"

#include "os/filename.h"
#include "winapi/cp1252.h"
#include "winapi/wineprefix.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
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
        // Names with characters Windows forbids (: ? " * | \ < > and control characters) are
        // listed as they are, as Wine lists them; the game counts them like any other.
        const QString name = DecodeFileName(e->d_name);
        // The game's calls see names in Windows-1252; one with other characters reaches the
        // game altered and could not be opened by it under that name.
        if (DecodeCp1252(EncodeCp1252(name)) != name) continue;
        // Like Wine, a name also matches through the short name it has for it.
        if (!MatchesWildcard(name, wild)) {
            const QString shortName = WineShortName(name);
            if (shortName.isEmpty() || !MatchesWildcard(shortName, wild)) continue;
        }
        const quint32 attr = HostFileAttributes(*hostDir + u'/' + name, name);
        if (attr == 0) continue; // dangling link or link loop
        if (attr & excluding) continue;
        result.append({name, attr});
    }
    ::closedir(d);
    std::sort(result.begin(), result.end(),
              [](const FindEntry& a, const FindEntry& b) { return WineNameLess(a.Name, b.Name); });
    return result;
}

bool FileExists(const QString& winPath) {
    const auto host = WinToHostPath(winPath);
    if (!host) return false;
    struct stat st;
    return ::stat(EncodeFileName(*host).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}
