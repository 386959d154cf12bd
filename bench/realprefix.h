#pragma once
// A prefix made by real Wine holding the demo game (the demo prefix itself where Wine is
// missing), and its system.reg grown as a well-used prefix's grows, for the benchmarks.
#include "demoprefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

inline QString Run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A prefix made by real Wine holding the demo game, or the demo prefix without Wine.
inline bool MakePrefix(const QString& prefix, bool& realWine) {
    realWine = !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty();
    if (!realWine) return WriteDemoPrefix(prefix);
    QDir().mkpath(QFileInfo(prefix).path()); // Wine makes the prefix, not the folders above it
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.remove(QStringLiteral("DISPLAY"));
    Run(QStringLiteral("wineboot"), {QStringLiteral("-i")}, env);
    const QString game = QStringLiteral("Software\\Trevandolix\\Quelvaris");
    const QString user = QStringLiteral("HKCU\\Software\\TREVANDOLIX\\Quelvaris\\Intf");
    Run(QStringLiteral("wine"),
        {"reg", "add", "HKLM\\" + game, "/v", "INSTALL_PATH", "/d", "C:\\Games\\Quelvaris\\", "/f",
         "/reg:32"},
        env);
    Run(QStringLiteral("wine"), {"reg", "add", user, "/v", "Locale", "/d", "German", "/f"}, env);
    Run(QStringLiteral("wine"), {"reg", "add", user, "/v", "ProfileName", "/d", "Anna", "/f"}, env);
    Run(QStringLiteral("wineserver"), {QStringLiteral("-w")}, env);
    // The game's files from the demo installation.
    QTemporaryDir demo;
    if (!WriteDemoPrefix(demo.path() + QStringLiteral("/pfx"))) return false;
    return QProcess::execute(QStringLiteral("cp"),
                             {QStringLiteral("-a"), demo.path() + QStringLiteral("/pfx/drive_c/Games"),
                              prefix + QStringLiteral("/drive_c/")}) == 0;
}

// Grows system.reg to `bytes` with keys that come before the game's key.
inline bool Grow(const QString& prefix, qsizetype bytes) {
    QFile f(prefix + QStringLiteral("/system.reg"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray hive = f.readAll();
    f.close();
    qsizetype at = hive.indexOf("\n[Software\\\\Wow6432Node\\\\Trevandolix");
    if (at < 0) at = hive.size() - 1;
    QByteArray filler;
    for (int i = 0; hive.size() + filler.size() < bytes; ++i)
        filler += "\n[Software\\\\Wow6432Node\\\\Classes\\\\CLSID\\\\{" +
                  QByteArray::number(0x20000000 + i, 16) +
                  "-4C4B-11D0-9B6E-00AA00B8C2AD}] 1797385621\n#time=1dd8cff58287904\n@=\"shell32.dll\"\n";
    hive.insert(at, filler);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(hive) == hive.size();
}

} // namespace
