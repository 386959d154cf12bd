/*
 * Defines the profiles' log category; by default only warnings and worse pass.
 */
#include "profiles/logging.h"

Q_LOGGING_CATEGORY(lcProfiles, "quelvaris.profiles", QtWarningMsg)
