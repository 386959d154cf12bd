#pragma once
// Which Wine prefix the editor works on.
#include "launchers/launchers.h"

#include <future>
#include <optional>

// The launchers' prefixes that hold the game, searched on a thread of its own so that the
// search overlaps the application's start-up. The thread reads nothing but `roots`.
class PrefixSearch {
public:
    explicit PrefixSearch(const SearchRoots& roots);
    // Waits for the search.
    QList<GamePrefix> Result();

private:
    std::future<QList<GamePrefix>> m_found;
};

// The prefix to work on when none was given: the one found, or the one the user picks among
// several or, with none found, ~/.wine or a folder of their own (checked to hold the game).
// The last pick is remembered in the user's config folder and offered first, a folder of the
// player's own like a find. Nothing when the user cancelled the choice: the program then ends
// without writing anything.
std::optional<QString> ChooseGamePrefix(const SearchRoots& roots, PrefixSearch& search);
std::optional<QString> ChooseGamePrefix(const SearchRoots& roots);
