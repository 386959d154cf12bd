// Value-string escapes: any text survives escaping and reading back; any bytes read safely.
#include "wine/hivetext.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype pos = 0;
    UnescapeRegText(bytes, pos, '"');
    ParseValueLine(bytes);

    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const QByteArray escaped = EscapeRegText(text, "\"");
    pos = 0;
    const QByteArray quoted = escaped + '"';
    if (UnescapeRegText(quoted, pos, '"') != text || pos != escaped.size()) std::abort();
    return 0;
}
