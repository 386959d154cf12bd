#pragma once
// What the platform's text lists offer: name=value lookup and the locale-aware sort.
#include <QStringList>

// Index of the first line whose text before its first "=" equals `name` without regard to
// case (a line without "=" has an empty name); -1 when there is none.
qsizetype IndexOfName(const QStringList& lines, const QString& name);
// Sorts as the game's platform sorts text lists: without regard to case, in the user's
// collation (English where the user has no locale), hyphens and apostrophes without weight.
void SortTextList(QStringList& list);
