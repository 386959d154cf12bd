// Runs whole saves ("Speichern" of the loaded window, several values in each file) in a
// child process over and over, kills the child with SIGKILL at random moments, and checks
// after every kill that each file holds wholly the one save's or wholly the other's content:
// a file holding some values of one save and some of the other counts as mixed.
// First it times a whole save against its floor: the same bytes written to new files beside
// the save's own, each synced and renamed, each folder synced, in turn with the saves.
// With --remount (root) the prefix and the state folder lie on an ext4 image that is mounted
// again between each kill and the next start, on another loop device: another device number,
// as a reboot may give.
#include "app/globalstate.h"
#include "demoprefix.h"
#include "profiles/profiles.h"
#include "realprefix.h"
#include "registry/regbindings.h"
#include "save/transaction.h"
#include "timings.h"
#include "tools/msgboxseam.h"
#include "ui/form1.h"
#include "winapi/wineprefix.h"
#include "wine/hiverecovery.h"
#include "wine/wineprocesses.h"
#include "wine/winregistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The hive without the stamps of the keys that are written, which change with every save.
QByteArray WithoutStamps(QByteArray hive) {
    for (const char* key : {"[Software\\\\TREVANDOLIX\\\\Quelvaris\\\\Intf]",
                            "[Software\\\\Wow6432Node\\\\Trevandolix\\\\Quelvaris]",
                            "[Software\\\\Trevandolix\\\\Quelvaris]"}) {
        const qsizetype at = hive.indexOf(key);
        if (at < 0) continue;
        const qsizetype headerEnd = hive.indexOf('\n', at);
        const qsizetype timeEnd = hive.indexOf('\n', headerEnd + 1);
        hive = hive.left(at) + "<key>" + hive.mid(timeEnd);
    }
    return hive;
}

// Puts one of two sets of values into the window, as a user would have chosen them.
void Choose(TForm1& form, int state) {
    for (const TForm1::OptionSwitch& row : TForm1::OptionSwitches())
        (form.*row.Box)->setCheckState((row.Default == 1) == (state == 0) ? Qt::Checked : Qt::Unchecked);
    form.tb_GameSpeed->setValue(state ? 2 : 0);
    form.bt_MenuAnimationSpeedFactor->setValue(state ? 5 : 1);
    RegData.Locale.Value = state ? QStringLiteral("French") : QStringLiteral("German");
    RegData.ProfileName.Value = state ? QStringLiteral("Kai") : QStringLiteral("Anna");
    RegData.InstallPath.Value =
        state ? QStringLiteral("C:\\GAMES\\Quelvaris\\") : QStringLiteral("C:\\Games\\Quelvaris\\");
    for (int i = 0; i < 3; ++i) {
        Profiles[i].LoadedNumber = -1; // so that every save writes every profile
        Profiles[i].CurrentNumber = state ? 9 + i : 2 + i;
    }
}

void Save(TForm1& form, int state) {
    Choose(form, state);
    form.btClick(form.btOk);
}

// What any save of these contents costs at least: each written to a new file in its file's
// folder, synced, renamed over the floor file of the round before; each folder synced once.
double FloorMs(const QStringList& files, const QList<QByteArray>& contents) {
    QElapsedTimer t;
    t.start();
    std::set<QString> folders;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString folder = QFileInfo(files[i]).path();
        const QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.floor%1.new").arg(i));
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const char* p = contents[i].constData();
        for (qsizetype left = contents[i].size(); fd >= 0 && left > 0;) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n <= 0) break;
            p += n;
            left -= n;
        }
        if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(temp.constData(),
                     QFile::encodeName(folder + QStringLiteral("/.floor%1").arg(i)).constData()) != 0)
            ++FailedMeasurements();
        folders.insert(folder);
    }
    for (const QString& folder : folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(fd);
        ::close(fd);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void RemoveFloorFiles(const QStringList& files) {
    for (qsizetype i = 0; i < files.size(); ++i)
        QFile::remove(QFileInfo(files[i]).path() + QStringLiteral("/.floor%1").arg(i));
}

// An ext4 image mounted at a folder, mounted again on another loop device on request.
class RemountedDisk {
public:
    bool Make(const QString& image, const QString& dir) {
        m_image = image;
        m_dir = dir;
        QFile f(image);
        // Room for a prefix made by real Wine (sparse until written).
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(4) << 30)) return false;
        f.close();
        QDir().mkpath(dir);
        return Run("mkfs.ext4", {"-q", "-F", image}) && Attach() && Mount();
    }
    ~RemountedDisk() { Unmount(); }
    // Unmounted and mounted again from another loop device: true when its device number changed.
    bool Remount() {
        const quint64 before = Device();
        const QString old = m_loop;
        Unmount();
        // The image attached until a loop device other than the one it had takes it.
        QStringList extra;
        while (Attach() && m_loop == old)
            extra << m_loop;
        for (const QString& loop : extra)
            Run("losetup", {"-d", loop});
        return Mount() && Device() != before;
    }
    void Unmount() {
        if (m_mounted) Run("umount", {m_dir});
        if (!m_loop.isEmpty()) Run("losetup", {"-d", m_loop});
        m_mounted = false;
        m_loop.clear();
    }

private:
    bool Attach() {
        QByteArray out;
        if (!Run("losetup", {"-f", "--show", m_image}, &out)) return false;
        m_loop = QString::fromLocal8Bit(out.trimmed());
        return !m_loop.isEmpty();
    }
    bool Mount() {
        m_mounted = Run("mount", {m_loop, m_dir});
        return m_mounted;
    }
    quint64 Device() const {
        struct stat st;
        return ::stat(QFile::encodeName(m_dir).constData(), &st) == 0 ? quint64(st.st_dev) : 0;
    }
    static bool Run(const char* program, const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.start(QString::fromLatin1(program), args);
        const bool ok =
            p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out) *out = p.readAllStandardOutput();
        return ok;
    }
    QString m_image, m_dir, m_loop;
    bool m_mounted = false;
};

// Our temporaries (.NAME.qv...) and intent records (save-PID.intent) in these folders.
int Leftovers(const QStringList& dirs) {
    int n = 0;
    for (const QString& dir : dirs)
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            if ((name.startsWith(u'.') && name.contains(QStringLiteral(".qv"))) ||
                name.startsWith(QStringLiteral("save-"))) {
                ++n;
                std::fprintf(stderr, "left: %s/%s\n", qPrintable(dir), qPrintable(name));
            }
    return n;
}

} // namespace

// Starts `run` in a child process; with `ownPidNamespace` the child is the first process of a
// PID namespace of its own (as in Flatpak, bwrap or a container), so that every child has the
// same small process number.
pid_t StartChild(bool ownPidNamespace, const std::function<void()>& run) {
    if (!ownPidNamespace) {
        const pid_t child = ::fork();
        if (child == 0) run();
        return child;
    }
    static std::vector<char> stack(1 << 20);
    static std::function<void()> body;
    body = run;
    return ::clone(
        [](void*) -> int {
            body();
            return 0;
        },
        stack.data() + stack.size(), CLONE_NEWPID | SIGCHLD, nullptr);
}

int main(int argc, char** argv) {
    QStringList args;
    bool pidNamespaces = false, remount = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--pid-namespaces")
            pidNamespaces = true;
        else if (QByteArray(argv[i]) == "--remount")
            remount = true;
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    const int kills = args.size() > 0 ? args[0].toInt() : SmokeRun() ? 5 : 1000;
    const int megabytes = args.size() > 1 ? args[1].toInt() : SmokeRun() ? 2 : 32;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    RemountedDisk disk;
    if (remount) {
        // The disk's mounts are the program's own, gone with it.
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::fprintf(stderr, "--remount needs root\n");
            return 1;
        }
        if (!disk.Make(scratch.path() + QStringLiteral("/disk.img"),
                       scratch.path() + QStringLiteral("/disk")))
            return 1;
    }
    const QString base = remount ? scratch.path() + QStringLiteral("/disk") : scratch.path();
    const QString prefix = base + QStringLiteral("/pfx");
    bool realWine = false;
    if (!MakePrefix(prefix, realWine) || !Grow(prefix, qint64(megabytes) * 1024 * 1024)) return 1;
    SetWinePrefix(prefix);
    for (int i = 0; i < 200 && WineServerRunning(); ++i) // it lingers a moment after saving
        ::usleep(50000);
    SetSaveStateFolder(base + QStringLiteral("/state"));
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
    QStringList dirs{game, prefix, base + QStringLiteral("/state")};
    for (int i = 1; i <= 3; ++i)
        dirs << game + QStringLiteral("/Resource/Saves/Profil%1").arg(i);
    auto state = [&](int i) { return i == 1 || i == 2 ? WithoutStamps(Read(files[i])) : Read(files[i]); };

    QList<QByteArray> expected[2];
    for (int s : {0, 1}) {
        Save(form, s);
        for (int i = 0; i < files.size(); ++i)
            expected[s] << state(i);
    }
    for (int i = 0; i < files.size(); ++i)
        if (expected[0][i] == expected[1][i]) {
            std::fprintf(stderr, "the two saves do not differ in %s\n", qPrintable(files[i]));
            return 1;
        }
    if (!MsgBoxSeam::TakeBoxes().isEmpty()) return 1;
    // A whole save as the player makes it, from the click to the last file replaced, in turn
    // with its floor; ending on the second state, which the first child does not write.
    int saved = 1;
    QList<QByteArray> contents;
    const auto [saveTimes, floorTimes] = TimeAlternately(
        Rounds(10),
        [&] {
            saved ^= 1;
            QElapsedTimer t;
            t.start();
            Save(form, saved);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            contents.clear();
            for (const QString& f : files)
                contents << Read(f);
            return ms;
        },
        [&] { return FloorMs(files, contents); });
    RemoveFloorFiles(files);
    if (saved != 1) Save(form, 1);

    // A child's save takes longer than the parent's (its first writes to memory copy the
    // parent's pages): the kills are spread over two of a child's saves, timed here.
    std::vector<double> childTimes;
    for (int i = 0; i < 3; ++i) {
        int done[2];
        if (::pipe(done) != 0) return 1;
        QElapsedTimer t;
        t.start();
        const pid_t child = StartChild(pidNamespaces, [&] {
            Save(form, 0);
            (void)!::write(done[1], "s", 1);
            ::pause();
        });
        char c;
        (void)!::read(done[0], &c, 1);
        childTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(done[0]);
        ::close(done[1]);
        Save(form, 1); // the other state again, for the next child to write all of its own
    }
    std::sort(childTimes.begin(), childTimes.end());
    const double childSaveMs = childTimes[1];

    int damaged = 0, mixedSets = 0, allOld = 0, allNew = 0, leftAfterRecovery = 0, saves = 0, records = 0;
    int secondSaves = 0, remounted = 0;
    for (int k = 0; k < kills; ++k) {
        int pipe[2];
        if (::pipe(pipe) != 0) return 1;
        const pid_t child = StartChild(pidNamespaces, [&] {
            for (int s = k & 1;; s ^= 1) {
                Save(form, s);
                (void)!::write(pipe[1], "s", 1);
            }
        });
        if (child < 0) {
            std::perror("clone");
            return 1;
        }
        // Every tenth round a second editor saves the same prefix at the same time, the other
        // state than the first one writes first: the two saves must not mix.
        pid_t second = -1;
        if (pidNamespaces && k % 10 == 0) {
            second = ::fork();
            if (second == 0) {
                Save(form, (k & 1) ^ 1);
                ::_exit(0);
            }
        }
        ::close(pipe[1]);
        // Anywhere in the first two saves, the moments of replacement included.
        ::usleep(QRandomGenerator::global()->bounded(1000, qMax(2000, int(childSaveMs * 2000))));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        if (second > 0) {
            ::waitpid(second, nullptr, 0);
            ++secondSaves;
        }
        char buf[256];
        for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;)
            saves += int(n);
        ::close(pipe[0]);
        records += QDir(base + QStringLiteral("/state")).entryList({QStringLiteral("save-*.intent")}).size();
        if (remount && disk.Remount()) ++remounted;
        SaveTransaction(SaveScope{prefix, {}}, WineRecoveryHooks())
            .Recover(10000); // what the next start does first
        int old = 0, now = 0;
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray content = state(i);
            for (int s : {0, 1})
                if (content == expected[s][i]) (((k & 1) == s) ? now : old)++;
            if (content != expected[0][i] && content != expected[1][i]) {
                ++damaged;
                std::fprintf(stderr, "damaged or mixed within after kill %d: %s\n", k, qPrintable(files[i]));
            }
        }
        // The child writes the state k & 1 first, over the other one that the parent left.
        if (old && now) {
            ++mixedSets;
            std::fprintf(stderr, "set mixed after kill %d: %d files old, %d new\n", k, old, now);
        } else if (old) {
            ++allOld;
        } else {
            ++allNew;
        }
        leftAfterRecovery += Leftovers(dirs);
        Save(form, k & 1); // the next kill starts from a known state
    }
    std::printf(
        "system.reg %.1f MB (%s)\na whole save: %s\nits floor:    %s\nsave / floor: %.2f\n"
        "kills: %d%s%s, spread over twice a child's save (%.0f ms); whole saves completed by the children: "
        "%d\n"
        "kills that left an intent record for the next start: %d\n"
        "after the next start's recovery: sets all old %d, all new %d, mixed across files %d\n"
        "files damaged or mixed within: %d\ntemporary files or intent records left: %d\n",
        QFileInfo(files[2]).size() / 1048576.0, realWine ? "prefix made by real Wine" : "demo prefix",
        saveTimes.Text().constData(), floorTimes.Text().constData(), saveTimes.Median() / floorTimes.Median(),
        kills,
        pidNamespaces ? qPrintable(QStringLiteral(" (each saver alone in a PID namespace; a second editor "
                                                  "saving beside it %1 times)")
                                       .arg(secondSaves))
                      : "",
        remount ? qPrintable(QStringLiteral(" (the disk mounted again on another device after %1 of them)")
                                 .arg(remounted))
                : "",
        childSaveMs, saves, records, allOld, allNew, mixedSets, damaged, leftAfterRecovery);
    form.close();
    return damaged == 0 && mixedSets == 0 && leftAfterRecovery == 0 && (!remount || remounted == kills) &&
                   BenchExit() == 0
               ? 0
               : 1;
}
