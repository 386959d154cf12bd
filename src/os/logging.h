#pragma once
// Each library logs in a category of its own ("quelvaris.os", "quelvaris.save", "quelvaris.registry", ...,
// declared in its folder's logging.h) what a player's report needs: which prefix, which files
// were read and written, what was refused and why. Refusals and failures are warnings, shown
// by default; the trace of the search and the load is info, shown with --verbose or
// QT_LOGGING_RULES="quelvaris.*.info=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOs)

// Turns every category on, each line led by its category's name.
void EnableVerboseLogging();
