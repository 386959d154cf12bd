/*
 * Prepares the new content in a named temporary, renames that over the target and then syncs the
 * folder, since the rename is a change to the folder's own entries.
 */
#include "save/atomicfile.h"

#include "os/fdio.h"
#include "os/filename.h"
#include "save/logging.h"
#include "save/preparedfile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool WriteFileAtomically(const QString& hostPath, QByteArrayView data) {
    return WriteFileAtomically(hostPath, {data});
}

bool WriteFileAtomically(const QString& hostPath, std::initializer_list<QByteArrayView> pieces) {
    auto prepared = PrepareFile(hostPath, pieces, NewMark(), false);
    bool ok = prepared.has_value();
    if (ok && ::rename(prepared->Temp.c_str(), prepared->Path.c_str()) != 0) {
        const int err = errno;
        // Dropping the temporary makes system calls of its own, so the rename's error is kept
        // across it.
        Discard(*prepared);
        errno = err;
        ok = false;
    }
    // The rename has used up the temporary's name, so its lock guards nothing any more.
    if (ok) Release(*prepared);
    if (!ok) {
        const int err = errno;
        qCWarning(lcSave).noquote() << "could not replace" << ReadableFileName(hostPath) << "-"
                                    << std::strerror(err);
        errno = err;
        return false;
    }
    SyncDirectory(prepared->Dir);
    qCInfo(lcSave).noquote() << "replaced" << ReadableFileName(hostPath);
    return true;
}
