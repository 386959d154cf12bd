#pragma once
// The logging category of the message boxes (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTools)
