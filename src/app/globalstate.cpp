#include "globalstate.h"

#include "regbindings.h"
#include "tools.h"

void InitGlobalState() {
    InitRegData();
    SetApplicationTitle(QStringLiteral("Quelvaris-Config"));
}

void ReleaseGlobalState() {
    RegData = RegDataType{};
}
