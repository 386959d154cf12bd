// Reading the three bindings and writing one value in a 32 MB hive, against plain file I/O.
#include "bigsystemreg.h"
#include "os/filereading.h"
#include "registry/regbindings.h"
#include "save/atomicfile.h"
#include "timings.h"
#include "winapi/wineprefix.h"
#include "wine/winregistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// Times each call of f by itself, sorts the times and returns the one at index size / 2: with 7
// runs that is index 3, the fourth fastest, so a single slow run doesn't move the result. With an
// even count it is the upper of the two middle times, not their mean. The first run counts like
// the others, and runs must be at least 1, or there is no element to return.
double MedianMs(int runs, const std::function<void()>& f) {
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString prefix = dir.path() + QStringLiteral("/pfx");
    QDir().mkpath(prefix);
    SetWinePrefix(prefix);
    int keys = 0;
    // The generator stops at the first entry that reaches the target, so the hive ends slightly
    // above 32 MB. The game's key goes in once 95 % is passed, so a reader going from the top has
    // most of the file before it.
    const QByteArray system = BigSystemReg((SmokeRun() ? 2 : 32) * 1024 * 1024, &keys);
    std::printf("keys: %d\n", keys);
    QFile s(prefix + QStringLiteral("/system.reg"));
    s.open(QIODevice::WriteOnly);
    s.write(system);
    s.close();
    QFile u(prefix + QStringLiteral("/user.reg"));
    u.open(QIODevice::WriteOnly);
    u.write("WINE REGISTRY Version 2\n;; All keys relative to "
            "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n"
            "\n[Software\\\\TREVANDOLIX\\\\Quelvaris\\\\Intf] 1797385621\n#time=1dd8cff58287904\n"
            "\"Locale\"=\"German\"\n\"ProfileName\"=\"Anna\"\n");
    u.close();
    const QString systemPath = prefix + QStringLiteral("/system.reg");
    std::printf("system.reg: %.1f MB\n", double(system.size()) / 1048576.0);

    InitRegData();
    const int runs = Rounds(7);
    const double readFile = MedianMs(runs, [&] {
        QByteArray data;
        ReadWholeFile(systemPath, data);
    });
    // A failed read is still timed, but it is counted and reported, so a fast failure doesn't pass
    // unnoticed as a good time.
    const double readBindings = MedianMs(runs, [&] {
        if (!ReadRegData()) {
            ++FailedMeasurements();
            std::fprintf(stderr, "bindings not read\n");
        }
    });
    const QString copyPath = dir.path() + QStringLiteral("/copy.reg");
    // The yardstick for one registry write is reading the whole hive and writing it out again. The
    // copy goes beside the prefix, so the hive under test stays as it is.
    const double copyFile = MedianMs(runs, [&] {
        QByteArray data;
        ReadWholeFile(systemPath, data);
        WriteFileAtomically(copyPath, data);
    });
    int n = 0;
    // Opening, writing and closing are all inside the timed part. The counter gives each run its
    // own value, D:\1, then D:\2 and so on, so no run writes what the one before it stored.
    const double writeValue = MedianMs(runs, [&] {
        TRegistry reg;
        reg.SetRootKey(0x80000002u);
        reg.OpenKey(QStringLiteral("SOFTWARE\\Trevandolix\\Quelvaris"), false);
        reg.WriteString(QStringLiteral("CD_PATH"), QStringLiteral("D:\\%1").arg(++n));
        reg.CloseKey();
    });
    // Each ratio divides by its own yardstick: 30 ms for the bindings against 20 ms for the bytes
    // prints 1.50. The targets are only printed; nothing here compares them.
    std::printf("read file bytes      %8.2f ms\n", readFile);
    std::printf("read three bindings  %8.2f ms   ratio %.2f (target <= 2)\n", readBindings,
                readBindings / readFile);
    std::printf("copy file (synced)   %8.2f ms\n", copyFile);
    std::printf("one WriteString      %8.2f ms   ratio %.2f (target <= 3)\n", writeValue,
                writeValue / copyFile);
    return BenchExit();
}
