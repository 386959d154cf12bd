#pragma once
// Wine 8 style hive files of our own invention, for tests.
#include <QByteArray>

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
