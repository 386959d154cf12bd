/*
 * Builds a throwaway prefix on disk and makes it the current one through SetWinePrefix, then
 * offers helpers to write, read and chmod files below it. Tests address files through host(),
 * which maps a path relative to drive_c to the real one. A separate guard lowers the process's
 * file-size limit for its scope, so that writes can be made to fail.
 */
#pragma once
// A made-up Wine prefix in a temporary directory, the one the editor works on while it lives.
#include "winapi/wineprefix.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The bytes of a string literal, NULs included.
template <size_t N> QByteArray Bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, so "a\0b" has N = 4 and gives 3 bytes.
    return QByteArray(text, N - 1);
}

class TestPrefix {
public:
    TestPrefix() {
        QVERIFY2(m_dir.isValid(), "temporary directory");
        m_root = m_dir.path() + QStringLiteral("/pfx");
        QDir().mkpath(m_root + QStringLiteral("/dosdevices"));
        QDir().mkpath(m_root + QStringLiteral("/drive_c"));
        ::symlink("../drive_c", QFile::encodeName(m_root + QStringLiteral("/dosdevices/c:")).constData());
        ::symlink("/", QFile::encodeName(m_root + QStringLiteral("/dosdevices/z:")).constData());
        SetWinePrefix(m_root);
    }
    // This body runs before m_dir is destroyed, so the modes are reset before the folder is
    // removed.
    ~TestPrefix() {
        // Give back write bits so the temporary directory can be removed.
        chmodAll(m_dir.path());
    }
    const QString& root() const { return m_root; }
    QString driveC() const { return m_root + QStringLiteral("/drive_c"); }
    QString host(const QString& relToDriveC) const { return driveC() + u'/' + relToDriveC; }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // A marker instead of empty bytes lets a comparison tell an absent or unreadable file from
        // an empty one.
        if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
        return f.readAll();
    }
    static void setMode(const QString& path, mode_t mode) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
    }

private:
    static void chmodAll(const QString& dir) {
        ::chmod(QFile::encodeName(dir).constData(), 0755);
        QDir d(dir);
        for (const QFileInfo& fi :
             d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // chmod follows links, and z: points to "/": without this the walk would leave the
            // prefix and change modes across the host.
            if (fi.isSymLink()) continue;
            if (fi.isDir())
                chmodAll(fi.filePath());
            else
                ::chmod(QFile::encodeName(fi.filePath()).constData(), 0644);
        }
    }
    QTemporaryDir m_dir;
    QString m_root;
};

// A file-size limit stands in for a full disk while it lives: writing past it fails (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process; ignored, it lets write() return EFBIG.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        // Only the soft limit drops; the hard one stays, so the destructor may raise it again
        // without privileges.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    struct rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
};
