#pragma once
// Which Wine prefix the editor works on.
#include "launchers/launchers.h"

#include <future>

// The launchers' prefixes that hold the game, searched on a thread of its own so that the
// search overlaps the application's start-up. Nothing is searched when WINEPREFIX is set.
class PrefixSearch {
public:
    explicit PrefixSearch(const SearchRoots& roots);
    // Waits for the search; empty when WINEPREFIX was set.
    QList<GamePrefix> Result();

private:
    std::future<QList<GamePrefix>> m_found;
};

// Keeps WINEPREFIX when it is set; else takes the search's finds and points WINEPREFIX at
// the one found, or at the one the user picks among several (the last pick is remembered in
// the user's config folder). Without a find, ~/.wine stays. False when the user cancelled
// the choice: the program then ends without writing anything.
bool SelectGamePrefix(const SearchRoots& roots, PrefixSearch& search);
bool SelectGamePrefix(const SearchRoots& roots);
