// The readers of the launchers' files and of the search's own cache; built once per reader
// (QV_RULE): 0 Steam's libraryfolders.vdf, 1 Lutris and Bottles YAML, 2 Heroic's settings,
// 3 the prefix cache.
#include "launchers/launchers.h"
#include "launchers/prefixcache.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString home = QStringLiteral("/home/player");
    switch (QV_RULE) {
    case 0:
        for (const QString& path : SteamLibraryPaths(bytes))
            if (!path.startsWith(u'/')) std::abort();
        break;
    case 1:
        LutrisPrefix(bytes, home);
        BottlesCustomPath(bytes, home);
        break;
    case 2:
        HeroicPrefixes(bytes, home);
        break;
    case 3:
        // What is read is written back to the same bytes' meaning.
        if (const auto cache = ParsePrefixCache(bytes))
            if (ParsePrefixCache(PrefixCacheText(*cache)) != cache) std::abort();
        break;
    }
    return 0;
}
