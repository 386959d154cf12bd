// The intent records of saves that a start finds in the state folder.
#include "platform/saverecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto record = ParseSaveRecord(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!record) return 0;
    for (const RecordedFile& f : record->Files)
        if (f.Path.empty() || f.Path[0] != '/' || f.Temp.rfind(f.Dir, 0) != 0) std::abort();
    const auto again = ParseSaveRecord(SaveRecordText(record->Files, record->Decided));
    if (!again || again->Files.size() != record->Files.size() || again->Decided != record->Decided)
        std::abort();
    return 0;
}
