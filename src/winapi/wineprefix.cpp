#include "winapi/wineprefix.h"

#include "os/filename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

std::optional<QString> WinToHostPath(const QString& winPath, QString* why) {
    return WinToHostPathIn(WinePrefix(), winPath, why);
}

std::optional<PrefixSandbox> SandboxOfPrefix(const QString& prefix) {
    // Sandboxes whose home is their own folder (Flatpak's --persist=.): what Wine there writes
    // below the home lies in that folder on the host.
    static const char* const kOwnHome[] = {"com.valvesoftware.Steam"};
    const QString clean = QDir::cleanPath(prefix);
    const QString apps = QStringLiteral("/.var/app/");
    for (qsizetype at = clean.indexOf(apps); at > 0; at = clean.indexOf(apps, at + 1)) {
        const QString id = clean.mid(at + apps.size()).section(u'/', 0, 0);
        for (const char* own : kOwnHome)
            if (id == QLatin1String(own))
                return PrefixSandbox{clean.left(at), clean.left(at + apps.size() + id.size())};
    }
    return std::nullopt;
}

QString HostPathFromSandbox(const std::optional<PrefixSandbox>& sandbox, const QString& path) {
    if (!sandbox) return path;
    const QString clean = QDir::cleanPath(path);
    // The sandbox's own folder is seen at its own place inside too.
    if (clean == sandbox->Folder || clean.startsWith(sandbox->Folder + u'/')) return clean;
    if (clean == sandbox->Home) return sandbox->Folder;
    if (clean.startsWith(sandbox->Home + u'/')) return sandbox->Folder + clean.mid(sandbox->Home.size());
    return clean;
}

namespace {
// Where a drive of a Steam game's prefix leads when Proton took its link away again: Proton's
// game drive links s: to the library that holds the prefix, and t: to the Steam folder (the
// library itself when it is the Steam folder, which holds steam.sh).
std::optional<QString> ProtonGameDrive(const QString& prefix, QChar letter, QString* why) {
    static const QRegularExpression kCompat(QStringLiteral("^(.*)/steamapps/compatdata/[^/]+/pfx$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kCompat.match(QDir::cleanPath(prefix));
    if (!m.hasMatch() || (letter != u's' && letter != u't')) {
        if (why) *why = QString::fromUtf8("Laufwerk %1: fehlt im Präfix").arg(letter.toUpper());
        return std::nullopt;
    }
    const QString library = m.captured(1);
    if (letter == u's' || Exists(library + QStringLiteral("/steam.sh"))) return library;
    if (why)
        *why = QString::fromUtf8(
            "Laufwerk T: fehlt im Präfix, und die Steam-Bibliothek des Präfixes ist kein Steam-Ordner");
    return std::nullopt;
}
} // namespace

std::optional<QString> WinToHostPathIn(const QString& prefix, const QString& winPath, QString* why) {
    auto refuse = [why](const QString& reason) -> std::optional<QString> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (winPath.startsWith(u'/')) return winPath;
    if (winPath.size() < 2 || !IsDriveLetter(winPath[0]) || winPath[1] != u':')
        return refuse(QString::fromUtf8("kein Laufwerksbuchstabe"));
    if (winPath.size() > 2 && winPath[2] != u'\\' && winPath[2] != u'/')
        return refuse(QString::fromUtf8("kein vollständiger Pfad"));
    // Wine refuses a path with a wild card, quote, pipe, angle bracket or control character.
    for (const QChar c : winPath.mid(2))
        if (c.unicode() < 32 || QStringView(u"*?\"<>|").contains(c))
            return refuse(QString::fromUtf8("ein Zeichen, das Windows in Pfaden verbietet"));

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

    // The drive's link as Wine wrote it; an absolute target names a folder as Wine saw it, which
    // inside a sandbox may lie elsewhere on the host.
    const QChar letter = winPath[0].toLower();
    const QString drive = prefix + QStringLiteral("/dosdevices/") + letter + u':';
    const std::optional<QString> target = LinkTarget(drive);
    QString host = drive;
    bool inSandbox = false;
    if (target && target->startsWith(u'/')) {
        if (const auto sandbox = SandboxOfPrefix(prefix)) {
            // The whole path as Wine sees it, mapped at once: Z: is "/", and only the home
            // below it lies elsewhere (where the link itself may lead nowhere on the host).
            const QString seen = QDir::cleanPath(*target + u'/' + parts.join(u'/'));
            const QString mapped = HostPathFromSandbox(sandbox, seen);
            if (mapped != seen) {
                host = sandbox->Folder;
                parts = mapped.mid(sandbox->Folder.size()).split(u'/', Qt::SkipEmptyParts);
                inSandbox = true;
            }
        }
    }
    if (!inSandbox && !IsDirectory(drive)) {
        const auto game = target ? std::nullopt : ProtonGameDrive(prefix, letter, why);
        if (!game)
            return target ? refuse(QString::fromUtf8("Laufwerk %1: führt ins Leere").arg(letter.toUpper()))
                          : std::nullopt;
        host = *game;
    }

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
