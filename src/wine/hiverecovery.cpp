#include "wine/hiverecovery.h"

#include "os/filename.h"
#include "os/filereading.h"
#include "save/atomicfile.h"
#include "wine/hivetext.h"
#include "wine/wineprocesses.h"

#include <QDateTime>

bool ApplyValues(const std::string& hivePath, const QList<RecordedValue>& values) {
    QList<RecordedValue> own;
    for (const RecordedValue& v : values)
        if (v.Hive == hivePath) own << v;
    if (own.isEmpty()) return false;
    const QString path = DecodeFileName(QByteArray::fromStdString(hivePath));
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    HiveText hive(bytes);
    if (!hive.IsWellFormed()) return false;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    for (const RecordedValue& v : own)
        hive.SetValue(v.HivePath, v.Name ? std::optional(std::make_pair(*v.Name, v.Value)) : std::nullopt,
                      nowMs / 1000, (nowMs % 1000) * 10000);
    return WriteFileAtomically(path, hive.Data());
}

RecoveryHooks WineRecoveryHooks() {
    return {[] { return WineServerRunning() || !RunningWinePrograms().isEmpty(); }, ApplyValues};
}
