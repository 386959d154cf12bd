// The readers of the launchers' files, of the search's own cache and of file names; built once
// per reader (QV_RULE): 0 Steam's libraryfolders.vdf, 1 Lutris and Bottles YAML, 2 Heroic's
// settings (game and global), 3 the prefix cache, 4 Wine's menu entries, 5 PortProton's,
// Minigalaxy's and Legendary's settings and the chooser's last pick, 6 file names as bytes
// (ours, and as Wine reads them).
#include "launchers/lastchoice.h"
#include "launchers/launchers.h"
#include "launchers/prefixcache.h"
#include "os/filename.h"
#include "winapi/findfile.h"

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
        if (const QString program = LutrisProgram(bytes, home);
            !program.isEmpty() && !program.startsWith(u'/'))
            std::abort();
        BottlesCustomPath(bytes, home);
        break;
    case 2:
        HeroicPrefixes(bytes, home, HeroicDefaultPrefix(bytes, home));
        if (!HeroicInstallPath(bytes, home).startsWith(u'/')) std::abort();
        break;
    case 3:
        // What is read is written back to the same bytes' meaning.
        if (const auto cache = ParsePrefixCache(bytes))
            if (ParsePrefixCache(PrefixCacheText(*cache)) != cache) std::abort();
        break;
    case 4:
        for (const QString& prefix : WineMenuEntryPrefixes(bytes))
            if (!prefix.startsWith(u'/')) std::abort();
        break;
    case 5:
        PortProtonFolder(bytes, home);
        if (const QString last = LastChoiceFromSettings(bytes); !last.isEmpty())
            if (LastChoiceFromSettings(LastChoiceSettingsText(last)) != last) std::abort();
        MinigalaxyInstallDir(bytes, home);
        for (const QString& prefix : LegendaryPrefixes(bytes, home))
            if (!prefix.startsWith(u'/')) std::abort();
        break;
    case 6: {
        // Any bytes make a name that gives the same bytes back, and a readable form without
        // control characters.
        const QString name = DecodeFileName(bytes);
        if (EncodeFileName(name) != bytes) std::abort();
        const QString readable = ReadableFileName(name, true);
        for (qsizetype i = 0; i < readable.size(); ++i) {
            const char16_t u = readable[i].unicode();
            const bool lone = QChar::isLowSurrogate(u) && (i == 0 || !readable[i - 1].isHighSurrogate());
            if (u < 0x20 || lone) std::abort();
        }
        // Wine's reading of the same bytes: UTF-8 as it is, broken sequences as U+FFFD, never a
        // lone surrogate; the game's form has a byte for each of its code units.
        const QString wide = WineWideName(bytes);
        if (QString::fromUtf8(bytes).toUtf8() == bytes && !bytes.contains('\0') &&
            wide != QString::fromUtf8(bytes))
            std::abort();
        for (qsizetype i = 0; i < wide.size(); ++i)
            if (wide[i].isSurrogate() &&
                !(wide[i].isHighSurrogate() && i + 1 < wide.size() && wide[i + 1].isLowSurrogate()) &&
                !(wide[i].isLowSurrogate() && i > 0 && wide[i - 1].isHighSurrogate()))
                std::abort();
        if (GameFileName(wide).size() != wide.size()) std::abort();
        break;
    }
    }
    return 0;
}
