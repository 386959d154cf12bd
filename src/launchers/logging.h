#pragma once
// The logging category of the search through the launchers' prefixes (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLaunchers)
