#pragma once
// Which files a piece of work replaced by a rename, as the kernel saw it (inotify).
#include <QFile>
#include <QStringList>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

// The names renamed into the folders while `run` ran, one entry per rename, sorted.
inline QStringList RenamedInto(const QStringList& folders, const std::function<void()>& run) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Both halves of a rename, so that the kernel does not fold equal events together.
    for (const QString& folder : folders)
        ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_MOVED_FROM | IN_MOVED_TO);
    run();
    QStringList names;
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* at = buf; at < buf + n;
             at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            if (reinterpret_cast<inotify_event*>(at)->mask & IN_MOVED_TO)
                names << QString::fromLocal8Bit(reinterpret_cast<inotify_event*>(at)->name);
    ::close(watch);
    names.sort();
    return names;
}
