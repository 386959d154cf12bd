#pragma once
// The folders a program keeps its own files in (state, cache, settings), opened so that nobody
// else can redirect what is written there: each folder on the path from / is a real folder
// owned by root or by this user, and a link on the way is followed only where root or this
// user made it; the last folder is this user's own. Missing folders are made (mode 0700).
// Everything in such a folder is then reached through its descriptor (openat, renameat, ...),
// never by its path again.
#include <QByteArray>
#include <QString>

// The folder opened (O_DIRECTORY, close-on-exec), -1 with errno set and `why` said when it
// cannot be had. `create`: missing folders are made; `durable`: each one made is synced
// into its parent.
int OpenOwnFolder(const QByteArray& path, bool create, bool durable, QString* why = nullptr);
