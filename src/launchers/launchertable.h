#pragma once
// The launchers the search knows, in the order it looks.
#include "launchers/candidates.h"

// Every prefix the launchers know, each folder once (also when reached through links).
QList<PrefixCandidate> CandidatePrefixes(const SearchRoots& roots);
// The launchers' names, as --help, the manual page and the metainfo give them.
QStringList LauncherNames();
// The same without plain Wine: the products whose prefixes it searches.
QStringList LauncherProducts();
