#pragma once
// The logging category of the program's start and the choice of the prefix (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
