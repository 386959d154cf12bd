#pragma once
#include <QString>

// Writes an invented Wine prefix with an installation of the game: hives with the game's
// keys, dosdevices links and the game's files below C:\Games\Quelvaris.
// Returns false when a file could not be written.
bool WriteDemoPrefix(const QString& prefixDir);
