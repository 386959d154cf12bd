/*
 * Fills the registry and animation tables, sets the application title and resets the game-file and
 * profile state; release empties RegData.
 */
#include "app/globalstate.h"

#include "gamefiles/gamefiles.h"
#include "profiles/profiles.h"
#include "registry/regbindings.h"
#include "registry/regsetup.h"
#include "tools/tools.h"

void InitGlobalState() {
    InitRegData();
    InitRegCreateTable();
    SetApplicationTitle(QStringLiteral("Quelvaris-Config"));
    InitAniSpeedTable();
    ResetGameFilesState();
    ResetProfiles();
}

void ReleaseGlobalState() {
    RegData = RegDataType{};
}
