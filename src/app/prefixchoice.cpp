#include "app/prefixchoice.h"

#include "ui/prefixdialog.h"

#include <QFile>
#include <QSettings>

namespace {
QString SettingsFile(const SearchRoots& roots) {
    return roots.ConfigHome + QStringLiteral("/quelvaris-config/quelvaris-config.conf");
}
} // namespace

PrefixSearch::PrefixSearch(const SearchRoots& roots) {
    if (qEnvironmentVariable("WINEPREFIX").isEmpty())
        m_found = std::async(std::launch::async, [roots] { return FindGamePrefixes(roots); });
}

QList<GamePrefix> PrefixSearch::Result() {
    return m_found.valid() ? m_found.get() : QList<GamePrefix>();
}

bool SelectGamePrefix(const SearchRoots& roots) {
    PrefixSearch search(roots);
    return SelectGamePrefix(roots, search);
}

bool SelectGamePrefix(const SearchRoots& roots, PrefixSearch& search) {
    if (!qEnvironmentVariable("WINEPREFIX").isEmpty()) return true;
    const QList<GamePrefix> found = search.Result();
    if (found.isEmpty()) return true;
    int chosen = 0;
    if (found.size() > 1) {
        QSettings settings(SettingsFile(roots), QSettings::IniFormat);
        const QString last = settings.value(QStringLiteral("lastPrefix")).toString();
        int preselected = 0;
        for (int i = 0; i < found.size(); ++i)
            if (found[i].Prefix == last) preselected = i;
        const auto choice = ChoosePrefix(found, preselected);
        if (!choice) return false;
        chosen = *choice;
        settings.setValue(QStringLiteral("lastPrefix"), found[chosen].Prefix);
    }
    qputenv("WINEPREFIX", QFile::encodeName(found[chosen].Prefix));
    return true;
}
