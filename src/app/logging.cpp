/*
 * Defines lcApp with its threshold at warning, so info messages stay off by default.
 */
#include "app/logging.h"

Q_LOGGING_CATEGORY(lcApp, "quelvaris.app", QtWarningMsg)
