#pragma once
// What the platform's text lists offer: name=value lookup and the sort by Wine's collation.
#include <QStringList>

// Index of the first line whose text before its first "=" equals `name` without regard to
// case (a line without "=" has an empty name); -1 when there is none.
qsizetype IndexOfName(const QStringList& lines, const QString& name);
// The sort key Wine's collation gives a text (in Windows-1252) without regard to case:
// comparing keys bytewise orders texts as the game's platform compares them.
QByteArray WineSortKey(QStringView text);
// Sorts as the game's platform sorts text lists: without regard to case in the user's
// collation as Wine gives it, hyphens, apostrophes and dashes only telling equal texts apart.
void SortTextList(QStringList& list);
