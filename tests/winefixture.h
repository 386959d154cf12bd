#pragma once
// A fresh prefix made by the real Wine, for interop tests (see needtool.h for a missing Wine).
#include "needtool.h"
#include "platform/wineprefix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>

class RealWinePrefix {
public:
    static bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty(); }

    // Creates the prefix and waits until the server has written its hives.
    RealWinePrefix() : m_path(m_dir.path() + QStringLiteral("/wine")) {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("WINEPREFIX"), m_path);
        m_env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        m_env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        m_env.remove(QStringLiteral("DISPLAY"));
        Run(QStringLiteral("wineboot"), {QStringLiteral("-i")});
        WaitForServer();
    }
    // A server outliving its prefix would count as the server of any new folder that gets
    // the removed folder's inode number (as Wine itself would take it), so it ends first.
    ~RealWinePrefix() { Run(QStringLiteral("wineserver"), {QStringLiteral("-k")}); }
    const QString& Path() const { return m_path; }
    // Points our own layers at the prefix.
    void Use() const { SetWinePrefix(m_path); }

    QString Run(const QString& program, const QStringList& args) const {
        QProcess proc;
        proc.setProcessEnvironment(m_env);
        proc.start(program, args);
        proc.waitForFinished(180000);
        return QString::fromLocal8Bit(proc.readAllStandardOutput());
    }
    // `wine reg ARGS /reg:32`, as the game's 32-bit installer sees the registry.
    QString Reg(QStringList args) const {
        args.prepend(QStringLiteral("reg"));
        args << QStringLiteral("/reg:32");
        return Run(QStringLiteral("wine"), args);
    }
    // Waits until the server has written its hives and its process is gone (it still sits in
    // its server directory for a moment after `wineserver -w` returns).
    void WaitForServer() const {
        Run(QStringLiteral("wineserver"), {QStringLiteral("-w")});
        struct stat st;
        if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) return;
        const QString dir =
            QStringLiteral("/server-%1-%2").arg(quint64(st.st_dev), 0, 16).arg(quint64(st.st_ino), 0, 16);
        for (int i = 0; i < 500; ++i) {
            bool busy = false;
            for (const QFileInfo& proc :
                 QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (proc.fileName()[0].isDigit() &&
                    QFile::symLinkTarget(proc.filePath() + QStringLiteral("/cwd")).endsWith(dir))
                    busy = true;
            if (!busy) return;
            QThread::msleep(10);
        }
    }

    // A persistent wineserver for a prefix, started with its own TMPDIR as launchers and
    // sandboxes do, until the object goes.
    class Server {
    public:
        Server(const QString& prefix, const QString& tmpdir) {
            m_env = QProcessEnvironment::systemEnvironment();
            m_env.insert(QStringLiteral("WINEPREFIX"), prefix);
            m_env.insert(QStringLiteral("TMPDIR"), tmpdir);
            m_server.setProcessEnvironment(m_env);
            m_server.start(QStringLiteral("wineserver"), {QStringLiteral("-f"), QStringLiteral("-p")});
            m_server.waitForStarted();
            // Ready once its socket is in the prefix's server directory below TMPDIR.
            struct stat st;
            ::stat(QFile::encodeName(prefix).constData(), &st);
            const QString dir =
                QStringLiteral("server-%1-%2").arg(quint64(st.st_dev), 0, 16).arg(quint64(st.st_ino), 0, 16);
            for (int i = 0; i < 250 && !Ready(tmpdir, dir); ++i)
                QThread::msleep(20);
        }
        ~Server() {
            QProcess kill;
            kill.setProcessEnvironment(m_env);
            kill.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
            kill.waitForFinished(10000);
            m_server.waitForFinished(10000);
        }

    private:
        static bool Ready(const QString& tmpdir, const QString& serverDir) {
            for (const QFileInfo& d : QDir(tmpdir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (QFileInfo::exists(d.filePath() + u'/' + serverDir + QStringLiteral("/socket")))
                    return true;
            return false;
        }
        QProcessEnvironment m_env;
        QProcess m_server;
    };

private:
    QTemporaryDir m_dir;
    QString m_path;
    QProcessEnvironment m_env;
};
