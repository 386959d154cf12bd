#include "app/prefixchoice.h"

#include "app/logging.h"
#include "platform/filename.h"
#include "platform/wineprefix.h"
#include "ui/prefixdialog.h"

#include <QFile>
#include <QSettings>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SettingsFile(const SearchRoots& roots) {
    return roots.ConfigHome + QStringLiteral("/quelvaris-config/quelvaris-config.conf");
}

// The settings file is read only when it is a regular file of at most 64 KiB (or missing):
// a FIFO there must not hang the start, a huge file not fill the memory.
bool SettingsFileUsable(const QString& path) {
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st;
    const bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 64 * 1024;
    ::close(fd);
    return usable;
}

QString LastChoice(const QString& file) {
    if (!SettingsFileUsable(file)) {
        qCWarning(lcApp).noquote() << "passed over" << file << "- not a small regular file";
        return QString();
    }
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("lastPrefix")).toString();
}

// Remembers the pick; a settings file that was passed over is replaced whole, in one step.
void RememberChoice(const QString& file, const QString& prefix) {
    if (SettingsFileUsable(file)) {
        QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("lastPrefix"), prefix);
        return;
    }
    const QString fresh = file + QStringLiteral(".new");
    QFile::remove(fresh);
    {
        QSettings settings(fresh, QSettings::IniFormat);
        settings.setValue(QStringLiteral("lastPrefix"), prefix);
        settings.sync();
    }
    if (::rename(EncodeFileName(fresh).constData(), EncodeFileName(file).constData()) != 0)
        QFile::remove(fresh);
}
} // namespace

PrefixSearch::PrefixSearch(const SearchRoots& roots)
    : m_found(std::async(std::launch::async, [roots] { return FindGamePrefixes(roots); })) {}

QList<GamePrefix> PrefixSearch::Result() {
    return m_found.valid() ? m_found.get() : QList<GamePrefix>();
}

std::optional<QString> ChooseGamePrefix(const SearchRoots& roots) {
    PrefixSearch search(roots);
    return ChooseGamePrefix(roots, search);
}

std::optional<QString> ChooseGamePrefix(const SearchRoots& roots, PrefixSearch& search) {
    const QList<GamePrefix> found = search.Result();
    for (const GamePrefix& p : found)
        qCInfo(lcApp).noquote() << "found the game:" << p.Launcher << p.Prefix << p.GameWinDir;
    if (found.isEmpty()) {
        qCInfo(lcApp) << "no launcher's prefix holds the game";
        return roots.Home + QStringLiteral("/.wine");
    }
    int chosen = 0;
    if (found.size() > 1) {
        const QString file = SettingsFile(roots);
        const QString last = LastChoice(file);
        int preselected = 0;
        for (int i = 0; i < found.size(); ++i)
            if (found[i].Prefix == last) preselected = i;
        const auto choice = ChoosePrefix(found, preselected);
        if (!choice) {
            qCInfo(lcApp) << "the choice of the prefix was cancelled";
            return std::nullopt;
        }
        chosen = *choice;
        RememberChoice(file, found[chosen].Prefix);
    }
    return found[chosen].Prefix;
}
