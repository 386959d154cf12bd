/*
 * Defines the category with warnings and errors on, debug and info messages off.
 */
#include "launchers/logging.h"

Q_LOGGING_CATEGORY(lcLaunchers, "quelvaris.launchers", QtWarningMsg)
