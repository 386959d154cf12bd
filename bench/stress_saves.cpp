// Runs whole saves ("Speichern" of the loaded window, several values in each file) in a
// child process over and over, kills the child with SIGKILL at random moments, and checks
// after every kill that each file holds wholly the one save's or wholly the other's content:
// a file holding some values of one save and some of the other counts as mixed.
#include "app/globalstate.h"
#include "demoprefix.h"
#include "platform/wineprefix.h"
#include "profiles/profiles.h"
#include "registry/regbindings.h"
#include "tools/msgboxseam.h"
#include "ui/form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

// Puts one of two sets of values into the window, as a user would have chosen them.
void Choose(TForm1& form, int state) {
    for (const TForm1::OptionSwitch& row : TForm1::OptionSwitches())
        (form.*row.Box)->setCheckState((row.Default == 1) == (state == 0) ? Qt::Checked : Qt::Unchecked);
    form.tb_GameSpeed->setValue(state ? 2 : 0);
    form.bt_MenuAnimationSpeedFactor->setValue(state ? 5 : 1);
    RegData.Locale.Value = state ? QStringLiteral("French") : QStringLiteral("German");
    RegData.ProfileName.Value = state ? QStringLiteral("Kai") : QStringLiteral("Anna");
    for (int i = 0; i < 3; ++i) {
        Profiles[i].LoadedNumber = -1; // so that every save writes every profile
        Profiles[i].CurrentNumber = state ? 9 + i : 2 + i;
    }
}

void Save(TForm1& form, int state) {
    Choose(form, state);
    form.btClick(form.btOk);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir tmp;
    const QString prefix = tmp.path() + QStringLiteral("/pfx");
    if (!WriteDemoPrefix(prefix)) return 1;
    SetWinePrefix(prefix);
    InitGlobalState();
    QApplication app(argc, argv);
    MsgBoxSeam::StartRecording(); // a box must never wait for a user here
    TForm1 form;
    form.FormActivate();
    if (!MsgBoxSeam::TakeBoxes().isEmpty()) return 1;

    const QString game = prefix + QStringLiteral("/drive_c/Games/Quelvaris");
    const QStringList files{game + QStringLiteral("/Quelvaris.ini"),
                            prefix + QStringLiteral("/user.reg"),
                            prefix + QStringLiteral("/system.reg"),
                            game + QStringLiteral("/Resource/Saves/Profil1/data"),
                            game + QStringLiteral("/Resource/Saves/Profil2/data"),
                            game + QStringLiteral("/Resource/Saves/Profil3/data")};
    QStringList dirs{game, prefix};
    for (int i = 1; i <= 3; ++i)
        dirs << game + QStringLiteral("/Resource/Saves/Profil%1").arg(i);
    auto state = [&](int i) { return i == 1 ? WithoutStamp(Read(files[i])) : Read(files[i]); };

    QList<QByteArray> expected[2];
    for (int s : {0, 1}) {
        Save(form, s);
        for (int i = 0; i < files.size(); ++i)
            expected[s] << state(i);
    }
    if (!MsgBoxSeam::TakeBoxes().isEmpty()) return 1;

    int mixed = 0, sawOld = 0, sawNew = 0, leftoverMax = 0, leftoverSeen = 0, saves = 0;
    for (int k = 0; k < kills; ++k) {
        int pipe[2];
        if (::pipe(pipe) != 0) return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            for (int s = 0;; s ^= 1) {
                Save(form, s);
                (void)!::write(pipe[1], "s", 1);
            }
        }
        ::close(pipe[1]);
        ::usleep(QRandomGenerator::global()->bounded(1000, 30000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        char buf[256];
        for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;)
            saves += int(n);
        ::close(pipe[0]);
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray now = state(i);
            if (now == expected[0][i]) {
                ++sawOld;
            } else if (now == expected[1][i]) {
                ++sawNew;
            } else {
                ++mixed;
                std::fprintf(stderr, "mixed or damaged after kill %d: %s\n", k, qPrintable(files[i]));
            }
        }
        const int left = Leftovers(dirs);
        leftoverMax = qMax(leftoverMax, left);
        leftoverSeen += left;
        Save(form, k & 1); // the next save must not trip over anything the kill left
    }
    std::printf("kills: %d, whole saves completed by the children: %d\n"
                "files checked: %d (one save's state %d, the other's %d)\nmixed or damaged files: %d\n"
                "temporary files found after a kill: %d (at most %d at once); left after the last save: %d\n",
                kills, saves, kills * int(files.size()), sawOld, sawNew, mixed, leftoverSeen, leftoverMax,
                Leftovers(dirs));
    return mixed == 0 ? 0 : 1;
}
