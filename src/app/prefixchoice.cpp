#include "app/prefixchoice.h"

#include "platform/logging.h"
#include "platform/wineprefix.h"
#include "ui/prefixdialog.h"

#include <QSettings>

namespace {
QString SettingsFile(const SearchRoots& roots) {
    return roots.ConfigHome + QStringLiteral("/quelvaris-config/quelvaris-config.conf");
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
        QSettings settings(SettingsFile(roots), QSettings::IniFormat);
        const QString last = settings.value(QStringLiteral("lastPrefix")).toString();
        int preselected = 0;
        for (int i = 0; i < found.size(); ++i)
            if (found[i].Prefix == last) preselected = i;
        const auto choice = ChoosePrefix(found, preselected);
        if (!choice) {
            qCInfo(lcApp) << "the choice of the prefix was cancelled";
            return std::nullopt;
        }
        chosen = *choice;
        settings.setValue(QStringLiteral("lastPrefix"), found[chosen].Prefix);
    }
    return found[chosen].Prefix;
}
