// Hive reader: find, list values; for a hive we could parse, a write must keep every other byte.
#include "platform/hivetext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    HiveText hive(bytes);
    const QString key = QStringLiteral("Software\\Wow6432Node\\Trevandolix\\Quelvaris");
    hive.Arch();
    hive.KeyExists(key);
    hive.KeyExists(QStringLiteral("Software"));
    const auto block = hive.FindBlock(key);
    if (block) hive.Values(*block);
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
