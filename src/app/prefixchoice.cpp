/*
 * Settles on one Wine prefix for the editor. The launchers' prefixes are searched on a second
 * thread, and the finds are joined with the folder remembered in the settings file if that still
 * holds the game. A single candidate is returned without a question; otherwise a dialog is shown
 * until the user decides or cancels. Picking a find or a folder of one's own also updates the
 * settings file, which is read again at the next choice.
 */
#include "app/prefixchoice.h"

#include "app/logging.h"
#include "launchers/lastchoice.h"
#include "os/filename.h"
#include "save/ownfiles.h"
#include "tools/tools.h"
#include "ui/folderdialog.h"
#include "ui/prefixdialog.h"
#include "winapi/wineprefix.h"

#include <QDir>
#include <algorithm>

namespace {
QString SettingsFile(const SearchRoots& roots) {
    return roots.ConfigHome + QStringLiteral("/quelvaris-config/quelvaris-config.conf");
}

// The settings file, the program's own: read only when it is a regular file of this user
// (not a link) of at most 64 KiB, replaced whole by a rename over its name.
QString LastChoice(const QString& file) {
    QByteArray text;
    QString why;
    // A refusal is logged but does not stop the choice: the text goes to the settings parser
    // whatever the outcome.
    if (ReadOwnFile(file, text, 64 * 1024, &why) == OwnFileRead::Refused)
        qCWarning(lcApp).noquote() << "passed over" << ReadableFileName(file) << "-" << why;
    return LastChoiceFromSettings(text);
}

// A failed write is just logged, since the prefix picked is still good for this run; it is merely
// not remembered.
void RememberChoice(const QString& file, const QString& prefix) {
    if (!WriteOwnFile(file, LastChoiceSettingsText(prefix)))
        qCWarning(lcApp).noquote() << "could not write" << ReadableFileName(file);
}
} // namespace

// The lambda holds its own copy of roots, so the caller's object need not outlive the search. A
// future from std::async waits in its destructor, so dropping the object early still blocks until
// the thread is done.
PrefixSearch::PrefixSearch(const SearchRoots& roots)
    : m_found(std::async(std::launch::async, [roots] { return FindGamePrefixes(roots); })) {}

// get() hands the list over and leaves the future invalid, so the finds can be fetched once; a
// second call returns an empty list.
QList<GamePrefix> PrefixSearch::Result() {
    return m_found.valid() ? m_found.get() : QList<GamePrefix>();
}

std::optional<QString> ChooseGamePrefix(const SearchRoots& roots) {
    PrefixSearch search(roots);
    return ChooseGamePrefix(roots, search);
}

namespace {
// The folder the player picks, checked: a folder that is no Wine prefix, or a prefix without
// the game, gets a box saying which, and the chooser comes back. Nothing when cancelled.
std::optional<GamePrefix> PickFolder(const QString& home) {
    TFolderDialog dialog;
    dialog.Title = QString::fromUtf8("Ordner des Wine-Präfixes wählen");
    dialog.Directory = home;
    const std::optional<QString> folder = dialog.Execute(nullptr);
    if (!folder) return std::nullopt;
    const QString prefix = QDir::cleanPath(*folder);
    if (!IsRegularFile(prefix + QStringLiteral("/system.reg"))) {
        qCInfo(lcApp).noquote() << "picked" << ReadableFileName(prefix) << "- no Wine prefix";
        MsgBox(QString(),
               QString::fromUtf8("Der Ordner %1 ist kein Wine-Präfix: er enthält keine Datei system.reg.")
                   .arg(ReadableFileName(prefix)),
               MsgError);
        return std::nullopt;
    }
    std::optional<GamePrefix> picked = PickedPrefix(QString::fromUtf8("Eigene Wahl"), prefix);
    if (!picked) {
        qCInfo(lcApp).noquote() << "picked" << ReadableFileName(prefix) << "- the game is not in it";
        MsgBox(QString(),
               QString::fromUtf8("Im Wine-Präfix %1 ist Quelvaris nicht installiert.")
                   .arg(ReadableFileName(prefix)),
               MsgError);
    }
    return picked;
}
} // namespace

std::optional<QString> ChooseGamePrefix(const SearchRoots& roots, PrefixSearch& search) {
    QList<GamePrefix> found = search.Result();
    for (const GamePrefix& p : found)
        qCInfo(lcApp).noquote() << "found the game:" << p.Launcher << ReadableFileName(p.Prefix)
                                << ReadableFileName(p.GameWinDir);
    const QString file = SettingsFile(roots);
    const QString last = LastChoice(file);
    // A folder the player picked by hand is offered like a find, while it holds the game.
    if (!last.isEmpty() &&
        std::none_of(found.begin(), found.end(), [&](const GamePrefix& p) { return p.Prefix == last; }))
        if (const auto picked = PickedPrefix(QString::fromUtf8("Eigene Wahl"), last)) {
            qCInfo(lcApp).noquote() << "the folder picked last time holds the game:"
                                    << ReadableFileName(last);
            found.prepend(*picked);
        }
    // A remembered folder beside one launcher find makes two entries, so the dialog appears in
    // that case. With a single entry the settings file is left untouched.
    if (found.size() == 1) return found[0].Prefix;
    if (found.isEmpty()) qCInfo(lcApp) << "no launcher's prefix holds the game";
    // Looked up after the prepend above, which shifts the indices. When the last choice is not in
    // the list, the first entry stays preselected.
    int preselected = 0;
    for (int i = 0; i < found.size(); ++i)
        if (found[i].Prefix == last) preselected = i;
    for (;;) {
        const auto choice = ChoosePrefix(found, preselected);
        if (!choice) {
            qCInfo(lcApp) << "the choice of the prefix was cancelled";
            return std::nullopt;
        }
        // Both special values must be handled before the choice is used as an index into found.
        // The default prefix is returned without being remembered.
        if (*choice == kOpenDefaultPrefix) return roots.Home + QStringLiteral("/.wine");
        if (*choice == kPickOtherFolder) {
            if (const auto picked = PickFolder(roots.Home)) {
                RememberChoice(file, picked->Prefix);
                return picked->Prefix;
            }
            // A cancelled or rejected folder leads back to the prefix dialog, not out of the
            // function.
            continue;
        }
        RememberChoice(file, found[*choice].Prefix);
        return found[*choice].Prefix;
    }
}
