/*
 * Locks from offset zero with length zero, which covers later growth too.
 */
#include "os/filelock.h"

#include <fcntl.h>

bool LockFile(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}
