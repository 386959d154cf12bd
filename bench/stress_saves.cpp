// Saves the options file, a profile's data file and a registry value in a child process over
// and over, kills the child with SIGKILL at random moments, and checks after every kill that
// each file holds exactly its old or its new content.
#include "demoprefix.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/winregistry.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kOptions = QStringLiteral("C:\\Games\\Quelvaris\\Quelvaris.ini");
const QString kData = QStringLiteral("C:\\Games\\Quelvaris\\Resource\\Saves\\Profil1\\data");
const QString kIntf = QStringLiteral("Software\\TREVANDOLIX\\Quelvaris\\Intf");

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The hive without the stamp of the key that is written, which changes with every save.
QByteArray WithoutStamp(QByteArray hive) {
    const qsizetype at = hive.indexOf("[Software\\\\TREVANDOLIX\\\\Quelvaris\\\\Intf]");
    if (at < 0) return hive;
    const qsizetype headerEnd = hive.indexOf('\n', at);
    const qsizetype timeEnd = hive.indexOf('\n', headerEnd + 1);
    return hive.left(at) + "<key>" + hive.mid(timeEnd);
}

void Save(int state) {
    IniFile(kOptions).WriteString(QStringLiteral("Game"), QStringLiteral("GameSpeed"),
                                  state ? QStringLiteral("2.") : QStringLiteral("0.5"));
    IniFile(kData).WriteInteger(QStringLiteral("General"), QStringLiteral("lastMissionNumber"),
                                state ? 12 : 3);
    TRegistry reg;
    reg.SetRootKey(0x80000001u);
    if (!reg.OpenKey(kIntf, false)) throw Exception(QStringLiteral("key"));
    reg.WriteString(QStringLiteral("ProfileName"), state ? QStringLiteral("Kai") : QStringLiteral("Anna"));
}

int Leftovers(const QStringList& dirs) {
    int n = 0;
    for (const QString& dir : dirs)
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            if (name.startsWith(u'.')) ++n;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir tmp;
    const QString prefix = tmp.path() + QStringLiteral("/pfx");
    if (!WriteDemoPrefix(prefix)) return 1;
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
    const QString game = prefix + QStringLiteral("/drive_c/Games/Quelvaris");
    const QStringList files{game + QStringLiteral("/Quelvaris.ini"),
                            game + QStringLiteral("/Resource/Saves/Profil1/data"),
                            prefix + QStringLiteral("/user.reg")};
    const QStringList dirs{game, game + QStringLiteral("/Resource/Saves/Profil1"), prefix};

    QList<QByteArray> expected[2];
    for (int state : {0, 1}) {
        Save(state);
        for (int i = 0; i < 3; ++i)
            expected[state] << (i == 2 ? WithoutStamp(Read(files[i])) : Read(files[i]));
    }

    int damaged = 0, sawOld = 0, sawNew = 0, leftoverMax = 0, leftoverSeen = 0;
    for (int k = 0; k < kills; ++k) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int state = 0;; state ^= 1)
                Save(state);
        }
        ::usleep(QRandomGenerator::global()->bounded(1000, 30000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (int i = 0; i < 3; ++i) {
            const QByteArray now = i == 2 ? WithoutStamp(Read(files[i])) : Read(files[i]);
            if (now == expected[0][i])
                ++sawOld;
            else if (now == expected[1][i])
                ++sawNew;
            else {
                ++damaged;
                std::fprintf(stderr, "damaged after kill %d: %s\n", k, qPrintable(files[i]));
            }
        }
        const int left = Leftovers(dirs);
        leftoverMax = qMax(leftoverMax, left);
        leftoverSeen += left;
        Save(k & 1); // the next save must not trip over anything the kill left
    }
    std::printf("kills: %d\nfiles checked: %d (one state %d, the other %d)\ndamaged files: %d\n"
                "temporary files found after a kill: %d (at most %d at once); left after the last save: %d\n",
                kills, kills * 3, sawOld, sawNew, damaged, leftoverSeen, leftoverMax, Leftovers(dirs));
    return damaged == 0 ? 0 : 1;
}
