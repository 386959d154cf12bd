#pragma once
// A Wine system.reg of the given size, as a well-used prefix has it: several hundred thousand
// keys, with the game's key (32-bit view) near the end unless withGame is false.
#include <QByteArray>

inline QByteArray BigSystemReg(qsizetype targetBytes, int* keyCount = nullptr, bool withGame = true) {
    QByteArray d = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n";
    d.reserve(targetBytes + 4096);
    int i = 0;
    bool gameKey = !withGame;
    while (d.size() < targetBytes) {
        d += "\n[Software\\\\Classes\\\\CLSID\\\\{" + QByteArray::number(0x10000000 + i, 16) +
             "-4C4B-11D0-9B6E-00AA00B8C2AD}] 1797385621\n#time=1dd8cff58287904\n@=\"shell32.dll\"\n";
        ++i;
        if (!gameKey && d.size() > targetBytes * 95 / 100) {
            gameKey = true;
            d += "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris] 1797385621\n#time=1dd8cff58287904\n"
                 "\"AUDIO_PATH\"=\"C:\\\\Games\\\\Quelvaris\\\\\"\n\"CD_PATH\"=\"C:"
                 "\\\\Games\\\\Quelvaris\\\\\"\n"
                 "\"INSTALL_PATH\"=\"C:\\\\Games\\\\Quelvaris\\\\\"\n\"VIDEO_PATH\"=\"C:"
                 "\\\\Games\\\\Quelvaris\\\\\"\n"
                 "\"LANGUAGE\"=\"G\"\n";
            ++i;
        }
    }
    if (keyCount) *keyCount = i;
    return d;
}
