#include "globalstate.h"

#include "gamefiles.h"
#include "profiles.h"
#include "regbindings.h"
#include "regsetup.h"
#include "tools.h"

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
