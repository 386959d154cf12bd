/*
 * Defines the registry log category; by default only warnings and worse pass.
 */
#include "registry/logging.h"

Q_LOGGING_CATEGORY(lcRegistry, "quelvaris.registry", QtWarningMsg)
