#pragma once
// The logging category of the search through the launchers' prefixes (see platform/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLaunchers)
