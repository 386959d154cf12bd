/*
 * Builds the Windows paths of the game's files from the installation folder held in the registry
 * bindings. InstallDir is asked at each call, so the paths are usable only once that binding has
 * been read, and they follow a later change of it.
 */
#include "registry/gamepaths.h"

#include "registry/regbindings.h"
#include "tools/tools.h"
#include "winapi/findfile.h"

namespace {
QString Below(const QString& dir, const QString& relative) {
    return AddTrailingChar(dir, u'\\') + relative;
}
} // namespace

QString GamePath(const QString& relative) {
    return Below(InstallDir(), relative);
}

QString OptionsFilePath() {
    return GamePath(QStringLiteral("Quelvaris.ini"));
}

QString ConfigIniPath() {
    return GamePath(QStringLiteral("config.ini"));
}

QString ControlsIniPathIn(const QString& gameDir) {
    return Below(gameDir, QStringLiteral("Resource\\controls.ini"));
}

QString SavesFolder() {
    return GamePath(QStringLiteral("Resource\\Saves\\"));
}

QString ProfileDataPath(const QString& profileDir) {
    // The name is set between two separators, so it must be a single component. Callers have to
    // test for the empty path.
    if (!IsPathComponent(profileDir)) return QString();
    return SavesFolder() + profileDir + QStringLiteral("\\data");
}

QString MissionFilesPattern() {
    return GamePath(QStringLiteral("Resource\\Missions\\*.spg"));
}

QString LanguageDirsPattern(const QString& locDir) {
    return AddTrailingChar(GamePath(locDir), u'\\') + QStringLiteral("*.*");
}
