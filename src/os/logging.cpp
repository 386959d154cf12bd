#include "os/logging.h"

// Warnings and above only, unless turned on.
Q_LOGGING_CATEGORY(lcOs, "quelvaris.os", QtWarningMsg)

void EnableVerboseLogging() {
    QLoggingCategory::setFilterRules(QStringLiteral("quelvaris.*.info=true\nquelvaris.*.debug=true"));
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("%{category}: %{message}"));
}
