#pragma once
// Locks held by another process, as a running wineserver or a second editor holds them.
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Holds the wineserver's lock in another process, as a running server does.
class LockHolder {
public:
    explicit LockHolder(const QString& lockFile) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT, 0600);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            ::fcntl(fd, F_SETLK, &fl);
            (void)!::write(fds[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char c;
        (void)!::read(fds[0], &c, 1);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    ~LockHolder() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};
