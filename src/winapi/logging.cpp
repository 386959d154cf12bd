/*
 * Defines the shared logging category; debug and info stay off unless enabled.
 */
#include "winapi/logging.h"

Q_LOGGING_CATEGORY(lcWinApi, "quelvaris.winapi", QtWarningMsg)
