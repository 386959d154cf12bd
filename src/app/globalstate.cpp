#include "globalstate.h"

#include "gamefiles.h"
#include "regbindings.h"
#include "tools.h"

void InitGlobalState() {
    InitRegData();
    SetApplicationTitle(QStringLiteral("Quelvaris-Config"));
    InitAniSpeedTable();
    ResetGameFilesState();
}

void ReleaseGlobalState() {
    RegData = RegDataType{};
}
