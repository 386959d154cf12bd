// The intent records of saves that a start finds in the state folder.
#include "save/saverecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The same bytes as a name in the state folder.
    if (const auto mark = SaveRecordMark(bytes))
        if (SaveRecordName(*mark) != bytes) std::abort();
    const auto record = ParseSaveRecord(bytes);
    if (!record) return 0;
    // Every temporary is one of this record's own, beside the file it replaces.
    for (const RecordedFile& f : record->Files) {
        const size_t slash = f.Path.rfind('/');
        if (f.Path.empty() || f.Path[0] != '/' ||
            f.Temp.compare(0, slash + 1, f.Path.substr(0, slash + 1)) != 0)
            std::abort();
        if (TemporaryMark(f.Temp.substr(slash + 1), f.Path.substr(slash + 1)) != record->Mark) std::abort();
    }
    // What is read is written back to the same text.
    const QByteArray text = SaveRecordText(*record);
    const auto again = ParseSaveRecord(text);
    if (!again || SaveRecordText(*again) != text) std::abort();
    return 0;
}
