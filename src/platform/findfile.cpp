/*
 * Gives host files the look of a Windows directory search. FindFiles splits the pattern into
 * folder and wild card, maps the folder to the host, then passes each entry through the name
 * check, the wild-card match and the attribute filter before sorting what is left. Attributes are
 * put together from the file mode, an extended attribute and the leading dot of the name.
 */
#include "platform/findfile.h"

#include "platform/wineprefix.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

quint32 HostFileAttributes(const QString& hostPath, const QString& name) {
    const QByteArray native = QFile::encodeName(hostPath);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) return 0;
    // One of these two bits is always set, so 0 is left to mean that stat failed.
    quint32 attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if ((st.st_mode & 0222) == 0) attr |= faReadOnly;

    char value[64];
    // One byte is held back for the terminator written below.
    const ssize_t n = ::getxattr(native.constData(), "user.DOSATTRIB", value, sizeof value - 1);
    if (n >= 0) {
        value[n] = '\0';
        const char* text = value;
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
        // Just hidden and system are taken from the stored value, so 0x23 adds hidden alone;
        // read-only comes from the mode above.
        attr |= static_cast<quint32>(std::strtoul(text, nullptr, 16)) & (faHidden | faSysFile);
    }
    // Wine shows every dot file hidden, whatever its attribute says.
    if (name.startsWith(u'.') && name != QStringLiteral(".") && name != QStringLiteral(".."))
        attr |= faHidden;
    return attr;
}

bool IsWindowsFileName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || QStringView(u"\\/:*?\"<>|").contains(c)) return false;
    return true;
}

bool MatchesWildcard(const QString& name, const QString& pattern) {
    // As on Windows, *.* also matches names without a dot.
    if (pattern == QStringLiteral("*") || pattern == QStringLiteral("*.*")) return true;
    const QString n = name.toCaseFolded();
    const QString p = pattern.toCaseFolded();
    qsizetype ni = 0, pi = 0, starP = -1, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++ni;
            ++pi;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starN = ni;
        } else if (starP >= 0) {
            // On a mismatch the last star takes one more character and matching resumes after it.
            // With a.bak.ini against *.ini, the first dot fails at b, and the star grows until it
            // covers a.bak.
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

// Comparing in upper case puts a before _, as A is 0x41 and _ is 0x5F.
bool WineNameLess(const QString& a, const QString& b) {
    auto rank = [](const QString& n) {
        return n == QStringLiteral(".") ? 0 : n == QStringLiteral("..") ? 1 : 2;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].toUpper().unicode(), y = b[i].toUpper().unicode();
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b; // the same but for case: by the names as they are
}

QList<FindEntry> FindFiles(const QString& winPattern, quint32 mask) {
    QList<FindEntry> result;
    qsizetype cut = qMax(winPattern.lastIndexOf(u'\\'), winPattern.lastIndexOf(u'/'));
    // Keeps the separator; without one, cut is -1, the folder part is empty and the whole text is
    // the wild card.
    const QString dirPart = cut < 0 ? QString() : winPattern.left(cut + 1);
    const QString wild = winPattern.mid(cut + 1);
    const auto hostDir = WinToHostPath(dirPart);
    if (!hostDir || wild.isEmpty()) return result;

    DIR* d = ::opendir(QFile::encodeName(*hostDir).constData());
    if (!d) return result;
    // With a mask of faDirectory this is 0x0E: folders are let in, and plain files still pass,
    // because the archive and read-only bits never exclude.
    const quint32 excluding = (faHidden | faSysFile | faVolumeID | faDirectory) & ~mask;
    while (dirent* e = ::readdir(d)) {
        const QString name = QFile::decodeName(e->d_name);
        if (!IsWindowsFileName(name) && name != QStringLiteral(".") && name != QStringLiteral("..")) continue;
        if (!MatchesWildcard(name, wild)) continue;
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

// Follows links, so a dangling one gives false, as does a path that maps to no host path.
bool FileExists(const QString& winPath) {
    const auto host = WinToHostPath(winPath);
    if (!host) return false;
    struct stat st;
    return ::stat(QFile::encodeName(*host).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}
