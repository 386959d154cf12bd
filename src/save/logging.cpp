/*
 * Defines the category, silent below warnings unless logging rules say otherwise.
 */
#include "save/logging.h"

Q_LOGGING_CATEGORY(lcSave, "quelvaris.save", QtWarningMsg)
