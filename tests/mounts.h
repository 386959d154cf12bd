#pragma once
// File systems of the tests' own, mounted where root allows: a small tmpfs (full or read-only),
// an ext4 or btrfs image on a loop device, a bindfs view. The suite first enters a mount
// namespace of its own (EnterOwnMountNamespace), so that whatever it mounts is gone with it,
// loop devices included (mount -o loop detaches them when their file system goes).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Root, in a mount namespace of the suite's own; false where that cannot be had.
inline bool EnterOwnMountNamespace() {
    static const bool entered = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

inline bool Run(const QString& program, const QStringList& args, QByteArray* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output = p.readAll();
    return ok;
}

inline bool HaveProgram(const char* name) {
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty() ||
           !QStandardPaths::findExecutable(QLatin1String(name), {"/sbin", "/usr/sbin"}).isEmpty();
}

inline quint64 DeviceOf(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_dev) : 0;
}

// A tmpfs of `bytes` at `dir` (made where missing), with `options` besides its size.
inline bool MountTmpfs(const QString& dir, qint64 bytes, const QString& options = QString()) {
    QDir().mkpath(dir);
    const QByteArray data =
        "size=" + QByteArray::number(bytes) + (options.isEmpty() ? "" : "," + options.toUtf8());
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, data.constData()) == 0;
}

inline bool Unmount(const QString& dir) {
    for (int i = 0; i < 100; ++i) {
        if (::umount2(QFile::encodeName(dir).constData(), 0) == 0) return true;
        if (errno != EBUSY) return false;
        QThread::msleep(20); // a FUSE daemon that still answers its last request
    }
    return false;
}

// An image file with a new file system of that type ("ext4", "btrfs").
inline bool MakeImage(const QString& image, const QString& type) {
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(type == QStringLiteral("btrfs") ? 128 << 20 : 32 << 20))
        return false;
    f.close();
    return type == QStringLiteral("btrfs") ? Run(QStringLiteral("mkfs.btrfs"), {"-q", "-f", image})
                                           : Run(QStringLiteral("mkfs.ext4"), {"-q", "-F", image});
}

inline bool MountImage(const QString& image, const QString& dir) {
    QDir().mkpath(dir);
    return Run(QStringLiteral("mount"), {"-o", "loop", image, dir});
}
