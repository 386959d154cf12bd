#include "platform/findfile.h"

#include "platform/wineprefix.h"

#include <QFile>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

quint32 HostFileAttributes(const QString& hostPath, const QString& name) {
    const QByteArray native = QFile::encodeName(hostPath);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) return 0;
    quint32 attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if ((st.st_mode & 0222) == 0) attr |= faReadOnly;

    char value[64];
    const ssize_t n = ::getxattr(native.constData(), "user.DOSATTRIB", value, sizeof value - 1);
    if (n >= 0) {
        value[n] = '\0';
        const char* text = value;
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
        attr |= static_cast<quint32>(std::strtoul(text, nullptr, 16)) & (faHidden | faSysFile);
    } else if (name.startsWith(u'.') && name != QStringLiteral(".") && name != QStringLiteral("..")) {
        attr |= faHidden;
    }
    return attr;
}

bool IsWindowsFileName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
    for (const QChar c : name)
        if (c.unicode() < 32 || QStringView(u"\\/:*?\"<>|").contains(c)) return false;
    return true;
}

bool MatchesWildcard(const QString& name, const QString& pattern) {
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

QList<FindEntry> FindFiles(const QString& winPattern, quint32 mask) {
    QList<FindEntry> result;
    qsizetype cut = qMax(winPattern.lastIndexOf(u'\\'), winPattern.lastIndexOf(u'/'));
    const QString dirPart = cut < 0 ? QString() : winPattern.left(cut + 1);
    const QString wild = winPattern.mid(cut + 1);
    const auto hostDir = WinToHostPath(dirPart);
    if (!hostDir || wild.isEmpty()) return result;

    DIR* d = ::opendir(QFile::encodeName(*hostDir).constData());
    if (!d) return result;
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
    return result;
}

bool FileExists(const QString& winPath) {
    const auto host = WinToHostPath(winPath);
    if (!host) return false;
    struct stat st;
    return ::stat(QFile::encodeName(*host).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}
