#pragma once
// The logging category of what stands in for Windows: INI files, directory search, paths (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWinApi)
