/*
 * Defines lcGameFiles; its notes on options read and written are info messages, off by default.
 */
#include "gamefiles/logging.h"

Q_LOGGING_CATEGORY(lcGameFiles, "quelvaris.gamefiles", QtWarningMsg)
