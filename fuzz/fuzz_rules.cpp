// The small rules that read outside text; built once per rule (QV_RULE): 0 comma lists,
// 1 TextToInt, 2 the game's number forms, 3 mission names.
#include "gamefiles/gamefiles.h"
#include "profiles/profiles.h"
#include "tools/tools.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const bool init = [] {
        InitAniSpeedTable();
        return true;
    }();
    (void)init;
    switch (QV_RULE) {
    case 0: {
        const QStringList items = SplitCommaText(text);
        if (items.size() > text.size() + 1) std::abort();
        break;
    }
    case 1:
        TextToInt(text);
        break;
    case 2: {
        const QString prepared = PrepareNumberText(text);
        if (const auto v = ParsePreparedNumber(prepared)) {
            const int g = GameSpeedPosition(*v);
            const int a = AniSpeedPosition(*v);
            if (g < 0 || g > 2 || a < 0 || a > 6) std::abort();
        }
        break;
    }
    case 3:
        MissionDisplayName(text);
        break;
    }
    return 0;
}
