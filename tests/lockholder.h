#pragma once
// Other processes for tests: one that does something and then lives until it is killed (its
// locks with it), and one that holds a lock as a running wineserver holds its lock.
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// Runs `work` in a child process, then keeps the child until Kill() or the object's end.
class LiveChild {
public:
    explicit LiveChild(const std::function<void()>& work) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            work();
            (void)!::write(fds[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        char c;
        (void)!::read(fds[0], &c, 1);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    ~LiveChild() { Kill(); }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// Holds a write lock on the file in another process, as a running server does.
class LockHolder : public LiveChild {
public:
    explicit LockHolder(const QString& lockFile)
        : LiveChild([lockFile] {
              const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT, 0600);
              struct flock fl {};
              fl.l_type = F_WRLCK;
              fl.l_whence = SEEK_SET;
              ::fcntl(fd, F_SETLK, &fl);
          }) {}
};
