#include "save/statefolder.h"

#include "os/filename.h"
#include "save/saverecord.h"

#include <QDir>
#include <dirent.h>

namespace {
QString g_stateFolder;
} // namespace

QString SaveStateFolder() {
    if (!g_stateFolder.isEmpty()) return g_stateFolder;
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (state.startsWith(u'/') ? state : QDir::homePath() + QStringLiteral("/.local/state")) +
           QStringLiteral("/quelvaris-config");
}

void SetSaveStateFolder(const QString& folder) {
    g_stateFolder = folder;
}

QByteArray SaveRecordPath(const QByteArray& mark) {
    return EncodeFileName(SaveStateFolder()) + '/' + SaveRecordName(mark);
}

QList<QByteArray> SaveEntries() {
    QList<QByteArray> names;
    DIR* d = ::opendir(EncodeFileName(SaveStateFolder()).constData());
    if (!d) return names;
    while (dirent* e = ::readdir(d))
        if (QByteArrayView(e->d_name).startsWith("save-")) names << QByteArray(e->d_name);
    ::closedir(d);
    return names;
}

bool SaveRecordsWaiting() {
    return !SaveEntries().isEmpty();
}
