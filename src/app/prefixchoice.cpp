#include "app/prefixchoice.h"

#include "app/logging.h"
#include "launchers/lastchoice.h"
#include "os/filename.h"
#include "save/ownfiles.h"
#include "ui/prefixdialog.h"
#include "winapi/wineprefix.h"

namespace {
QString SettingsFile(const SearchRoots& roots) {
    return roots.ConfigHome + QStringLiteral("/quelvaris-config/quelvaris-config.conf");
}

// The settings file, the program's own: read only when it is a regular file of this user
// (not a link) of at most 64 KiB, replaced whole by a rename over its name.
QString LastChoice(const QString& file) {
    QByteArray text;
    QString why;
    if (ReadOwnFile(file, text, 64 * 1024, &why) == OwnFileRead::Refused)
        qCWarning(lcApp).noquote() << "passed over" << ReadableFileName(file) << "-" << why;
    return LastChoiceFromSettings(text);
}

void RememberChoice(const QString& file, const QString& prefix) {
    if (!WriteOwnFile(file, LastChoiceSettingsText(prefix)))
        qCWarning(lcApp).noquote() << "could not write" << ReadableFileName(file);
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
        qCInfo(lcApp).noquote() << "found the game:" << p.Launcher << ReadableFileName(p.Prefix)
                                << ReadableFileName(p.GameWinDir);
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
