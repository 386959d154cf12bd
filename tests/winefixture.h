#pragma once
// A fresh prefix made by the real Wine, for interop tests; they are skipped without Wine.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    const QString& Path() const { return m_path; }
    // Points our own layer (WINEPREFIX of this process) at the prefix.
    void Use() const { qputenv("WINEPREFIX", QFile::encodeName(m_path)); }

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
    void WaitForServer() const { Run(QStringLiteral("wineserver"), {QStringLiteral("-w")}); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QProcessEnvironment m_env;
};
