#include "wine/wineprocesses.h"

#include "os/filename.h"
#include "os/filereading.h"
#include "winapi/wineprefix.h"

#include <QFile>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool LockHeld(const QString& lockFile) {
    const int fd = ::open(EncodeFileName(lockFile).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// True when a process of ours has its working directory in a folder of this name.
bool ProcessWorksIn(const QString& folderName) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    const QByteArray wanted = '/' + EncodeFileName(folderName);
    bool found = false;
    while (dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        char link[PATH_MAX];
        const std::string cwd = std::string("/proc/") + e->d_name + "/cwd";
        const ssize_t n = ::readlink(cwd.c_str(), link, sizeof link);
        if (n <= 0) continue;
        QByteArray target(link, n);
        if (target.endsWith(" (deleted)")) continue;
        if (target.endsWith(wanted)) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

} // namespace

QStringList RunningWinePrograms() {
    // Wine's own helpers, which run whenever anything of the prefix runs.
    static const QStringList helpers{"conhost.exe",    "explorer.exe", "plugplay.exe", "rpcss.exe",
                                     "services.exe",   "start.exe",    "svchost.exe",  "tabtip.exe",
                                     "winedevice.exe", "wineboot.exe", "rundll32.exe"};
    // Matched by the folder itself, however a program's WINEPREFIX spells it (a link, "//").
    struct stat ours;
    if (::stat(EncodeFileName(WinePrefix()).constData(), &ours) != 0) return {};
    auto isOurs = [&ours](const QString& prefix) {
        struct stat st;
        return ::stat(EncodeFileName(prefix).constData(), &st) == 0 && st.st_dev == ours.st_dev &&
               st.st_ino == ours.st_ino;
    };
    QStringList names;
    DIR* proc = ::opendir("/proc");
    if (!proc) return names;
    while (dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        const QString dir = QStringLiteral("/proc/") + QLatin1String(e->d_name);
        QFile environFile(dir + QStringLiteral("/environ")), cmdlineFile(dir + QStringLiteral("/cmdline"));
        if (!environFile.open(QIODevice::ReadOnly) || !cmdlineFile.open(QIODevice::ReadOnly)) continue;
        const QByteArray environ = environFile.read(1 << 20), cmdline = cmdlineFile.read(1 << 16);
        QString own;
        for (const QByteArray& var : environ.split('\0'))
            if (var.startsWith("WINEPREFIX=")) own = DecodeFileName(var.mid(11));
        if (!isOurs(PrefixFromVariable(own))) continue;
        // Wine shows a program's Windows path as its first argument.
        const QString program = DecodeFileName(cmdline.left(cmdline.indexOf('\0')));
        if (!program.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) || program.size() < 3 ||
            program[1] != u':')
            continue;
        const QString name = program.section(u'\\', -1);
        if (!helpers.contains(name, Qt::CaseInsensitive) && !names.contains(name)) names << name;
    }
    ::closedir(proc);
    return names;
}

bool WineServerRunning() {
    const QString prefix = WinePrefix();
    const QString id = DeviceInodeName(prefix);
    if (id.isEmpty()) return false;
    const QString server = QStringLiteral("server-") + id;

    QStringList bases{QStringLiteral("/tmp/.wine-%1").arg(::getuid())};
    // Debian's Wine names its directory in a file (or link) in the prefix, below TMPDIR.
    const QString entry = prefix + QStringLiteral("/wineserver");
    QString named;
    if (const auto target = LinkTarget(entry)) {
        named = target->startsWith(u'/') ? *target : prefix + u'/' + *target;
    } else if (IsRegularFile(entry)) {
        QByteArray text;
        if (ReadWholeFile(entry, text, 4096)) named = DecodeFileName(text.trimmed());
    }
    if (!named.isEmpty()) {
        if (!named.startsWith(u'/')) {
            QString tmp = qEnvironmentVariable("TMPDIR");
            if (tmp.isEmpty()) tmp = QStringLiteral("/tmp");
            named = tmp + u'/' + named;
        }
        bases << named;
    }
    for (const QString& base : bases) {
        if (LockHeld(base + u'/' + server + QStringLiteral("/lock"))) return true;
        if (LockHeld(base + QStringLiteral("/lock")) && base.endsWith(server)) return true;
    }
    // A server started with another TMPDIR (launchers and sandboxes set their own) sits in a
    // folder we cannot name, but it works in its server directory: find it by that.
    return ProcessWorksIn(server);
}
