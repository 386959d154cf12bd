/*
 * Defines the log category, whose info and debug messages stay off by default.
 */
#include "wine/logging.h"

Q_LOGGING_CATEGORY(lcWine, "quelvaris.wine", QtWarningMsg)
