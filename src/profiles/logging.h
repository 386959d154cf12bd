#pragma once
// The logging category of the player profiles (see os/logging.h).
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProfiles)
