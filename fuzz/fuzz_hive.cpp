// Hive reader: find, list values; for a hive we could parse, a write must keep every other byte.
#include "os/pagedfile.h"
#include "wine/hivetext.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdlib>
#include <unistd.h>

namespace {
// A tmpfs where one can be had: each input is written to a file there.
QString File() {
    static const QString file = [] {
        const QString name = QStringLiteral("/qv-fuzz-hive-%1").arg(::getpid());
        for (const QString& base : {QStringLiteral("/dev/shm"), qEnvironmentVariable("XDG_RUNTIME_DIR")})
            if (!base.isEmpty() && QDir().mkpath(base + name))
                return base + name + QStringLiteral("/system.reg");
        QDir().mkpath(QDir::tempPath() + name);
        return QDir::tempPath() + name + QStringLiteral("/system.reg");
    }();
    return file;
}

bool SameValues(const QList<HiveValue>& a, const QList<HiveValue>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Name != b[i].Name || a[i].Type != b[i].Type || a[i].Data != b[i].Data ||
            a[i].Malformed != b[i].Malformed)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    HiveText hive(bytes);
    const QString key = QStringLiteral("Software\\Wow6432Node\\Trevandolix\\Quelvaris");
    hive.Arch();
    hive.KeyExists(key);
    hive.KeyExists(QStringLiteral("Software"));
    const auto block = hive.FindBlock(key);
    if (block) hive.Values(*block);
    // Read by pages from the file, the quick search finds what it finds in memory.
    {
        QFile f(File());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(bytes);
    }
    for (const qint64 tail : {0, 100}) {
        PagedFile paged(File(), 0);
        const auto quick = hive.FindBlockQuickly(key, tail);
        const auto byPages = FindValuesQuickly(paged, key, tail);
        if (quick.has_value() != byPages.has_value()) std::abort();
        if (quick && !SameValues(hive.Values(*quick), *byPages)) std::abort();
        if (HasHiveHeader(paged) != hive.HasHeader() || HiveArch(paged) != hive.Arch()) std::abort();
    }
    // Started anywhere, the quick search ends in the file.
    for (const qint64 start :
         {qint64(0), qint64(size / 2), qint64(size) - 1,
          size >= 4 ? qint64(qFromLittleEndian<quint32>(data) % (size + 1)) : qint64(-1)}) {
        PagedFile paged(File(), 0);
        qint64 near = start;
        FindValuesQuickly(paged, key, 100, &near);
        if (near < 0 || near > qint64(size)) std::abort();
    }
    if (!hive.IsWellFormed()) return 0;

    HiveText changed(bytes);
    changed.SetValue(
        key, std::make_pair(QStringLiteral("INSTALL_PATH"), QString::fromUtf16(u"C:\\Sp\u00e4l \"x\"")),
        1797385621, 1234);
    const QByteArray& out = changed.Data();
    if (block) {
        // Everything before and after the key's block is untouched.
        if (!out.startsWith(bytes.left(block->header))) std::abort();
        if (!out.endsWith(bytes.mid(block->end))) std::abort();
    } else if (!out.startsWith(bytes)) {
        std::abort();
    }
    const auto again = changed.FindBlock(key);
    if (!again) std::abort();
    bool found = false;
    for (const HiveValue& v : changed.Values(*again))
        if (v.Name.compare(QStringLiteral("INSTALL_PATH"), Qt::CaseInsensitive) == 0 && !v.Malformed &&
            v.Type == REG_SZ)
            found = true;
    if (!found) std::abort();
    return 0;
}
