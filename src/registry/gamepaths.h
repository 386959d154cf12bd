#pragma once
// The game's file layout below its installation folder. Every path of a game file is built
// here, from InstallDir() with a trailing backslash ensured.
#include <QString>

// A file or folder below the installation folder, e.g. "config.ini".
QString GamePath(const QString& relative);

QString OptionsFilePath();                          // Quelvaris.ini
QString ConfigIniPath();                            // config.ini
QString ControlsIniPathIn(const QString& gameDir);  // Resource\controls.ini below gameDir
QString SavesFolder();                              // Resource\Saves\ (with the backslash)
QString ProfileDataPath(const QString& profileDir); // the data file of one profile folder
QString MissionFilesPattern();                      // Resource\Missions\*.spg
QString LanguageDirsPattern(const QString& locDir); // every entry of the language folder
