#pragma once
// Wine's processes as they show from outside: its server and the Windows programs of a prefix.
#include <QString>
#include <QStringList>

// True when a wineserver is running for the prefix: it holds a write lock on the lock file
// in its server directory, and would write its own registry over the files.
bool WineServerRunning();
// The Windows programs of the prefix that are running (their file names, Wine's own helpers
// left out), as far as the processes let us see their environment.
QStringList RunningWinePrograms();
