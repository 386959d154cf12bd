/*
 * Replays the registry values recorded for one hive onto its current text in memory, then replaces
 * the file in a single write, so every NotExact return comes before anything is written.
 */
#include "wine/hiverecovery.h"

#include "os/filename.h"
#include "os/filereading.h"
#include "save/atomicfile.h"
#include "wine/hivetext.h"
#include "wine/wineprocesses.h"

#include <QDateTime>
#include <cerrno>

RecoveryHooks::Merge ApplyValues(const std::string& hivePath, const QList<RecordedValue>& values,
                                 int& error) {
    QList<RecordedValue> own;
    for (const RecordedValue& v : values)
        if (v.Hive == hivePath) own << v;
    if (own.isEmpty()) return RecoveryHooks::Merge::NotExact;
    const QString path = DecodeFileName(QByteArray::fromStdString(hivePath));
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes)) return RecoveryHooks::Merge::NotExact;
    HiveText hive(bytes);
    if (!hive.IsWellFormed()) return RecoveryHooks::Merge::NotExact;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    // Milliseconds split into seconds and 100 ns ticks: 5123 ms gives 5 s and 1230000 ticks. An
    // entry without a name only ensures its key has a block.
    for (const RecordedValue& v : own)
        hive.SetValue(v.HivePath, v.Name ? std::optional(std::make_pair(*v.Name, v.Value)) : std::nullopt,
                      nowMs / 1000, (nowMs % 1000) * 10000);
    if (WriteFileAtomically(path, hive.Data())) return RecoveryHooks::Merge::Applied;
    error = errno;
    return RecoveryHooks::Merge::Failed;
}

RecoveryHooks WineRecoveryHooks() {
    // Wine's state is checked at each call of the hook, not when the hooks are built.
    return {[] { return WineServerRunning() || !RunningWinePrograms().isEmpty(); }, ApplyValues};
}
