#pragma once
// The logging category of the safety net of saves (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSave)
