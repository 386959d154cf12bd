#pragma once
// Wine 8 style hive files of our own invention, for tests.
#include <QByteArray>
#include <QList>
#include <utility>

inline QByteArray HiveFile(bool machine, const char* arch, const QByteArray& body) {
    QByteArray h = "WINE REGISTRY Version 2\n";
    h += machine ? ";; All keys relative to REGISTRY\\\\Machine\n"
                 : ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n";
    h += "\n#arch=";
    h += arch;
    h += "\n";
    return h + body;
}

// A system.reg of a 64-bit prefix with the game's installation path (32-bit view).
inline QByteArray GameSystemReg(const QByteArray& installPath = "C:\\\\Games\\\\Quelvaris\\\\") {
    return HiveFile(
        true, "win64",
        "\n[Software\\\\Classes\\\\.txt] 1797385621\n#time=1dd8cff58287904\n@=\"txtfile\"\n"
        "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris] 1797385621\n#time=1dd8cff58287904\n"
        "\"AUDIO_PATH\"=\"\"\n\"INSTALL_PATH\"=\"" +
            installPath +
            "\"\n\"LANGUAGE\"=\"G\"\n"
            "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris\\\\Intf] 1797385621\n"
            "#time=1dd8cff58287904\n\"Locale\"=\"German\"\n"
            "\n[System\\\\Select] 1797385621\n#time=1dd8cff58287904\n\"Current\"=dword:00000001\n"
            "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n"
            "  18,19\n");
}

inline QByteArray
GameUserReg(const QByteArray& intfValues = "\"Locale\"=\"German\"\n\"ProfileName\"=\"M\\x00e4dchen\"\n") {
    return HiveFile(false, "win64",
                    "\n[Control Panel\\\\Desktop] 1797385621\n#time=1dd8cff58287904\n\"Wallpaper\"=\"\"\n"
                    "\n[Software\\\\TREVANDOLIX\\\\Quelvaris\\\\Intf] 1797385621\n#time=1dd8cff58287904\n" +
                        intfValues +
                        "\n[Software\\\\Wine\\\\Fonts] "
                        "1797385621\n#time=1dd8cff58287904\n\"LogPixels\"=dword:00000060\n");
}

// A machine hive in Wine's order of keys: about `before` bytes of keys before the game's key
// (its 32-bit view in a "win64" hive, else below Software directly), about `after` bytes of
// keys after it; without the game, the same hive without its key.
inline QByteArray OrderedSystemReg(const char* arch, bool withGame, qsizetype before, qsizetype after) {
    auto filler = [](const QByteArray& parent, qsizetype bytes) {
        QByteArray keys;
        for (int i = 0; keys.size() < bytes; ++i)
            keys += "\n[" + parent + "\\\\{" + QByteArray::number(0x10000000 + i, 16) +
                    "}] 1797385621\n#time=1dd8cff58287904\n@=\"shell32.dll\"\n";
        return keys;
    };
    const QByteArray game = QByteArray(arch) == "win64"
                                ? "Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris"
                                : "Software\\\\Trevandolix\\\\Quelvaris";
    QByteArray body = filler("Software\\\\Classes\\\\CLSID", before);
    if (withGame)
        body += "\n[" + game +
                "] 1797385621\n#time=1dd8cff58287904\n\"INSTALL_PATH\"=\"C:\\\\Games\\\\Quelvaris\\\\\"\n";
    return HiveFile(true, arch, body + filler("System\\\\Filler", after));
}

// Large machine hives of unlike layouts, each with whether it holds the game: the key near
// the middle, the same hive without it, the key far from there, another arch, the key added
// at the end (by another program than Wine), a hive that is mostly keys after the key's place.
inline QList<std::pair<QByteArray, bool>> UnlikeSystemRegs() {
    return {
        {OrderedSystemReg("win64", true, 300 * 1024, 300 * 1024), true},
        {OrderedSystemReg("win64", false, 300 * 1024, 300 * 1024), false},
        {OrderedSystemReg("win64", true, 900 * 1024, 20 * 1024), true},
        {OrderedSystemReg("win32", true, 100 * 1024, 500 * 1024), true},
        {OrderedSystemReg("win64", false, 200 * 1024, 200 * 1024) +
             "\n[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris] 1797385621\n"
             "\"INSTALL_PATH\"=\"C:\\\\Games\\\\Quelvaris\\\\\"\n",
         true},
        {OrderedSystemReg("win64", false, 50 * 1024, 1024 * 1024), false},
    };
}
