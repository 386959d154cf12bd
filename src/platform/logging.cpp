/*
 * Defines the program's logging categories and the switch that turns on their info and debug
 * messages.
 */
#include "platform/logging.h"

// Warnings and above only, unless turned on.
Q_LOGGING_CATEGORY(lcPlatform, "quelvaris.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRegistry, "quelvaris.registry", QtWarningMsg)
Q_LOGGING_CATEGORY(lcGameFiles, "quelvaris.gamefiles", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProfiles, "quelvaris.profiles", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKeys, "quelvaris.keys", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLaunchers, "quelvaris.launchers", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "quelvaris.app", QtWarningMsg)

void EnableVerboseLogging() {
    // The star covers the categories above through their common prefix.
    QLoggingCategory::setFilterRules(QStringLiteral("quelvaris.*.info=true\nquelvaris.*.debug=true"));
    // A message pattern the user set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(QStringLiteral("%{category}: %{message}"));
}
