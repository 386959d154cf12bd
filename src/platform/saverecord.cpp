/*
 * Turns the pairs of temporary and target file into a text record and back. Hex keeps a space or
 * newline inside a path from being taken for a separator. The parser accepts a record only as a
 * whole and returns nothing at the first line that does not fit.
 */
#include "platform/saverecord.h"

namespace {
const QByteArray kHead = "quelvaris-config save";
}

QByteArray SaveRecordText(const QList<RecordedFile>& files, bool decided) {
    QByteArray text = kHead + '\n';
    for (const RecordedFile& f : files)
        text += QByteArray::fromStdString(f.Temp).toHex() + ' ' + QByteArray::fromStdString(f.Path).toHex() +
                '\n';
    return decided ? text + "end\n" : text;
}

std::optional<SaveRecord> ParseSaveRecord(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    // A whole record ends in a newline, so the split leaves an empty last piece; text cut off
    // within a line has none.
    if (lines.size() < 2 || lines.first() != kHead || !lines.last().isEmpty()) return std::nullopt;
    lines.removeLast();
    SaveRecord record;
    record.Decided = lines.last() == "end";
    if (record.Decided) lines.removeLast();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> pair = lines[i].split(' ');
        if (pair.size() != 2) return std::nullopt;
        const std::string temp = QByteArray::fromHex(pair[0]).toStdString();
        const std::string path = QByteArray::fromHex(pair[1]).toStdString();
        const auto slash = path.rfind('/');
        if (path.empty() || path[0] != '/' || slash == std::string::npos) return std::nullopt;
        const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
        const std::string stem = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".qv";
        // For "/a/b.ini" the temporary must begin with "/a/.b.ini.qv" and hold no further slash.
        if (temp.compare(0, stem.size(), stem) != 0 || temp.find('/', stem.size()) != std::string::npos)
            return std::nullopt;
        record.Files.append({temp, path, dir});
    }
    return record;
}
