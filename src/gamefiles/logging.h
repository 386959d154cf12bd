#pragma once
// The logging category of the game's options file (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGameFiles)
