#pragma once
// The logging category of the registry values the game is bound to (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
