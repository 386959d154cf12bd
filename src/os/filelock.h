#pragma once
// Locks that belong to an open file, not to a process number (open file description locks):
// the kernel drops one when its holder closes the file or dies, whatever number the process
// had and in whatever PID namespace it ran.

// Takes a write lock on the whole open file without waiting; false when another holds one.
bool LockFile(int fd);
