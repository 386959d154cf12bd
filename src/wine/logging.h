#pragma once
// The logging category of Wine's own files and processes (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWine)
