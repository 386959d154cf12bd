/*
 * Defines the message boxes' log category, with warnings and above on by default.
 */
#include "tools/logging.h"

Q_LOGGING_CATEGORY(lcTools, "quelvaris.tools", QtWarningMsg)
