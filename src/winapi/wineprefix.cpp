#include "winapi/wineprefix.h"

#include "os/filename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsDriveLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString g_prefix;

} // namespace

std::optional<QString> FindEntryNoCase(const QString& dir, const QString& name) {
    DIR* d = ::opendir(EncodeFileName(dir).constData());
    if (!d) return std::nullopt;
    std::optional<QString> found;
    while (dirent* e = ::readdir(d)) {
        const QString entry = DecodeFileName(e->d_name);
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            found = entry;
            break;
        }
    }
    ::closedir(d);
    return found;
}

void SetWinePrefix(const QString& prefix) {
    g_prefix = PrefixFromVariable(prefix);
}

QString WinePrefix() {
    return g_prefix.isEmpty() ? PrefixFromVariable(QString()) : g_prefix;
}

QString PrefixFromVariable(const QString& value) {
    QString prefix = value.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : value;
    while (prefix.size() > 1 && prefix.endsWith(u'/'))
        prefix.chop(1);
    return prefix;
}

std::optional<QString> WinToHostPath(const QString& winPath) {
    return WinToHostPathIn(WinePrefix(), winPath);
}

std::optional<QString> WinToHostPathIn(const QString& prefix, const QString& winPath) {
    if (winPath.startsWith(u'/')) return winPath;
    if (winPath.size() < 2 || !IsDriveLetter(winPath[0]) || winPath[1] != u':') return std::nullopt;
    if (winPath.size() > 2 && winPath[2] != u'\\' && winPath[2] != u'/') return std::nullopt;

    const QString drive = prefix + QStringLiteral("/dosdevices/") + winPath[0].toLower() + u':';
    if (!Exists(drive)) return std::nullopt;

    // Windows resolves "." and ".." by the text of the path, not on disk.
    QStringList parts;
    for (const QString& part : QString(winPath.mid(3)).replace(u'/', u'\\').split(u'\\')) {
        if (part.isEmpty() || part == QStringLiteral(".")) continue;
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << part;
    }

    // Wine refuses a path with a wild card, quote, pipe, angle bracket or control character.
    for (const QChar c : winPath.mid(2))
        if (c.unicode() < 32 || QStringView(u"*?\"<>|").contains(c)) return std::nullopt;

    QString host = drive;
    bool matching = true;
    for (const QString& part : parts) {
        QString next = host + u'/' + part;
        if (matching && !Exists(next)) {
            if (auto found = FindEntryNoCase(host, part)) {
                next = host + u'/' + *found;
            } else {
                matching = false; // the rest does not exist; keep it as written
            }
        }
        host = next;
    }
    return host;
}

std::optional<QString> HostToWinPath(const QString& hostPath) {
    if (!hostPath.startsWith(u'/')) return std::nullopt;
    QString path = CanonicalPath(hostPath);
    if (path.isEmpty()) path = QDir::cleanPath(hostPath);

    std::optional<QString> best;
    qsizetype bestLen = -1;
    for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
        const QString link = WinePrefix() + QStringLiteral("/dosdevices/") + QChar(letter) + u':';
        if (!IsDirectory(link)) continue;
        const QString target = CanonicalPath(link);
        if (target.isEmpty()) continue;
        QString rest;
        if (path == target) {
            rest.clear();
        } else if (target == QStringLiteral("/")) {
            rest = path.mid(1);
        } else if (path.startsWith(target + u'/')) {
            rest = path.mid(target.size() + 1);
        } else {
            continue;
        }
        if (target.size() > bestLen) { // strictly deeper: ties keep the lower letter
            bestLen = target.size();
            best = QString(QChar(letter).toUpper()) + QStringLiteral(":\\") + rest.replace(u'/', u'\\');
        }
    }
    return best;
}
