#pragma once
// A fresh prefix made by the real Wine, for interop tests (see needtool.h for a missing Wine).
#include "needtool.h"
#include "winapi/wineprefix.h"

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

    // Creates the prefix and leaves it with no server running, its hives written.
    // Everything Wine keeps outside the prefix goes below the suite's own TMPDIR, so that no
    // other suite's servers or clean-ups can reach this one's.
    RealWinePrefix()
        : m_path(m_dir.path() + QStringLiteral("/wine")), m_tmp(m_dir.path() + QStringLiteral("/tmp")) {
        QDir().mkpath(m_tmp);
        QDir().mkpath(m_path);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("WINEPREFIX"), m_path);
        m_env.insert(QStringLiteral("TMPDIR"), m_tmp);
        m_env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        m_env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        m_env.remove(QStringLiteral("DISPLAY"));
        StartServer();
        Run(QStringLiteral("wineboot"), {QStringLiteral("-i")});
        StopServer();
    }
    // A server outliving its prefix would count as the server of any new folder that gets
    // the removed folder's inode number (as Wine itself would take it), so it ends first.
    ~RealWinePrefix() { StopServer(); }
    const QString& Path() const { return m_path; }
    // Points our own layers at the prefix.
    void Use() const { SetWinePrefix(m_path); }

    // Runs a Wine program against the prefix's server, started first when none runs. The
    // server stays until StopServer: a server that ends by itself 3 s after its last client
    // resets a client that connects in that moment ("recvmsg: Connection reset by peer").
    QString Run(const QString& program, const QStringList& args) const {
        if (!m_serverUp) StartServer();
        QProcess proc;
        proc.setProcessEnvironment(m_env);
        proc.start(program, args);
        proc.waitForFinished(180000);
        m_lastErrors = QString::fromLocal8Bit(proc.readAllStandardError());
        if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
            m_lastErrors += QStringLiteral("\n[%1 exited with %2]").arg(program).arg(proc.exitCode());
        return QString::fromLocal8Bit(proc.readAllStandardOutput());
    }
    // What the last Run printed on standard error, and its exit code when it failed.
    const QString& LastErrors() const { return m_lastErrors; }
    // `wine reg ARGS /reg:32`, as the game's 32-bit installer sees the registry.
    QString Reg(QStringList args) const {
        args.prepend(QStringLiteral("reg"));
        args << QStringLiteral("/reg:32");
        return Run(QStringLiteral("wine"), args);
    }
    // Starts the prefix's server for good; `wineserver -p` returns once its socket listens.
    void StartServer() const {
        Wineserver({QStringLiteral("-p")});
        m_serverUp = true;
    }
    // Ends the server, which writes its hives, and waits until its process is gone (it still
    // sits in its server directory for a moment after `wineserver -w` returns). Afterwards the
    // hives are the files' own and our layers may write them.
    void StopServer() const {
        Wineserver({QStringLiteral("-k")});
        Wineserver({QStringLiteral("-w")});
        m_serverUp = false;
        struct stat st;
        if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) return;
        const QString dir =
            QStringLiteral("/server-%1-%2").arg(quint64(st.st_dev), 0, 16).arg(quint64(st.st_ino), 0, 16);
        for (int i = 0; i < 1000; ++i) {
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
            // Ready once its socket is in the prefix's server directory below TMPDIR and it works
            // in that directory, as the editor finds a server of another TMPDIR; a busy machine
            // may take its time.
            struct stat st;
            ::stat(QFile::encodeName(prefix).constData(), &st);
            const QString dir =
                QStringLiteral("server-%1-%2").arg(quint64(st.st_dev), 0, 16).arg(quint64(st.st_ino), 0, 16);
            for (int i = 0; i < 6000 && !Ready(tmpdir, dir); ++i)
                QThread::msleep(10);
        }
        ~Server() {
            QProcess kill;
            kill.setProcessEnvironment(m_env);
            kill.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
            kill.waitForFinished(10000);
            m_server.waitForFinished(10000);
        }

    private:
        bool Ready(const QString& tmpdir, const QString& serverDir) const {
            bool socket = false;
            for (const QFileInfo& d : QDir(tmpdir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
                socket =
                    socket || QFileInfo::exists(d.filePath() + u'/' + serverDir + QStringLiteral("/socket"));
            const QString cwd =
                QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(m_server.processId()));
            return socket && cwd.endsWith(u'/' + serverDir);
        }
        QProcessEnvironment m_env;
        QProcess m_server;
    };

private:
    void Wineserver(const QStringList& args) const {
        QProcess proc;
        proc.setProcessEnvironment(m_env);
        proc.start(QStringLiteral("wineserver"), args);
        proc.waitForFinished(60000);
    }
    QTemporaryDir m_dir;
    QString m_path;
    QString m_tmp;
    QProcessEnvironment m_env;
    mutable bool m_serverUp = false;
    mutable QString m_lastErrors;
};
