#pragma once
// One logging category per library, for what a player's report needs: which prefix, which
// files were read and written, what was refused and why. Off by default; on with --verbose
// or QT_LOGGING_RULES="quelvaris.*.info=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
Q_DECLARE_LOGGING_CATEGORY(lcGameFiles)
Q_DECLARE_LOGGING_CATEGORY(lcProfiles)
Q_DECLARE_LOGGING_CATEGORY(lcKeys)
Q_DECLARE_LOGGING_CATEGORY(lcLaunchers)
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// Turns every category on, each line led by its category's name.
void EnableVerboseLogging();
