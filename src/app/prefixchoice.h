#pragma once
// Which Wine prefix the editor works on.
#include "launchers/launchers.h"

// Keeps WINEPREFIX when it is set; else searches the launchers' prefixes for the game and
// points WINEPREFIX at the one found, or at the one the user picks among several (the last
// pick is remembered in the user's config folder). Without a find, ~/.wine stays. False
// when the user cancelled the choice: the program then ends without writing anything.
bool SelectGamePrefix(const SearchRoots& roots);
