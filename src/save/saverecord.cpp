/*
 * Turns a SaveRecord into lines of space-separated fields and back, and makes and checks the names
 * that carry a save's mark. Paths and registry strings are written in hex, so a space or newline
 * in them cannot split a field or a line. The order is fixed: head, mark, prefix, roots, files,
 * values, then "end" if the save is decided. ParseSaveRecord refuses the whole record at the first
 * line that breaks a rule, and holds each temporary's name against TemporaryMark.
 */
#include "save/saverecord.h"

#include <QRandomGenerator>

namespace {

// Version 3 gives files without device numbers (which change between boots); the device of a
// record of version 2 is passed over.
const QByteArray kHead = "quelvaris-config save 3";
const QByteArray kHeadWithDevices = "quelvaris-config save 2";

QByteArray Hex(const std::string& s) {
    return QByteArray::fromStdString(s).toHex();
}

// fromHex skips characters that are not hex digits, so they are refused here first. "2f61" gives
// "/a"; an empty field or an odd number of digits gives nothing.
std::optional<std::string> Unhex(const QByteArray& hex) {
    if (hex.isEmpty() || hex.size() % 2 != 0) return std::nullopt;
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return QByteArray::fromHex(hex).toStdString();
}

// Absolute, without empty, "." or ".." parts and without a NUL.
bool PlainPath(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
    if (path == "/") return true;
    size_t at = 1;
    // With <= the loop runs once more after a trailing slash: for "/a/" the second round starts at
    // 3, the size, finds an empty part and refuses the path.
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// "-" stands for no identity. The full form has five numbers, such as 5:42:100:7:9, the short one
// only the first two, 5:42.
QByteArray IdentityText(const std::optional<FileIdentity>& id, bool full) {
    if (!id) return "-";
    QByteArray text = QByteArray::number(id->FileSystem) + ':' + QByteArray::number(id->Inode);
    if (full)
        text += ':' + QByteArray::number(id->Size) + ':' + QByteArray::number(id->ModifiedNs) + ':' +
                QByteArray::number(id->ChangedNs);
    return text;
}

bool ParseIdentity(const QByteArray& text, bool full, bool withDevice, std::optional<FileIdentity>& id) {
    if (text == "-") {
        id.reset();
        return true;
    }
    const QList<QByteArray> f = text.split(':');
    if (f.size() != (full ? 5 : 2)) return false;
    // All start true, so the three flags that the short form leaves alone do not fail the check
    // below.
    bool ok[5] = {true, true, true, true, true};
    FileIdentity i;
    i.FileSystem = f[0].toULongLong(&ok[0]);
    if (withDevice) i.FileSystem = 0;
    i.Inode = f[1].toULongLong(&ok[1]);
    if (full) {
        i.Size = f[2].toLongLong(&ok[2]);
        i.ModifiedNs = f[3].toLongLong(&ok[3]);
        i.ChangedNs = f[4].toLongLong(&ok[4]);
    }
    for (const bool b : ok)
        if (!b) return false;
    id = i;
    return true;
}

bool ValidMark(const QByteArray& mark) {
    if (mark.size() != 16) return false;
    for (const char c : mark)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

// Padded because number() drops leading zeros: 0x2a becomes 000000000000002a, and ValidMark takes
// exactly 16 digits.
QByteArray NewMark() {
    const quint64 value = QRandomGenerator::system()->generate64();
    return QByteArray::number(value, 16).rightJustified(16, '0');
}

QByteArray SaveRecordName(const QByteArray& mark) {
    return "save-" + mark + ".intent";
}

std::optional<QByteArray> SaveRecordMark(const QByteArray& name) {
    if (!name.startsWith("save-") || !name.endsWith(".intent")) return std::nullopt;
    // 5 and 7 are the lengths of "save-" and ".intent"; "save-.intent" leaves an empty mark, which
    // ValidMark refuses.
    const QByteArray mark = name.mid(5, name.size() - 5 - 7);
    return ValidMark(mark) ? std::optional(mark) : std::nullopt;
}

std::string TemporaryName(const std::string& name, const QByteArray& mark) {
    return "." + name + ".qv" + mark.toStdString();
}

std::optional<QByteArray> TemporaryMark(const std::string& entry, const std::string& name) {
    const std::string stem = "." + name + ".qv";
    if (entry.compare(0, stem.size(), stem) != 0) return std::nullopt;
    const std::string rest = entry.substr(stem.size());
    // Either the 16 digits alone or 23 characters: the digits, a dot and six letters or digits.
    if (rest.size() != 16 && !(rest.size() == 23 && rest[16] == '.')) return std::nullopt;
    const QByteArray mark = QByteArray::fromStdString(rest.substr(0, 16));
    if (!ValidMark(mark)) return std::nullopt;
    for (size_t i = 17; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i]))) return std::nullopt;
    return mark;
}

QByteArray SaveRecordText(const SaveRecord& r) {
    QByteArray text = kHead + "\nmark " + r.Mark + "\nprefix " + Hex(r.Prefix) + '\n';
    for (const std::string& root : r.Roots)
        text += "root " + Hex(root) + '\n';
    for (const RecordedFile& f : r.Files)
        text += "file " + Hex(f.Temp) + ' ' + Hex(f.Path) + ' ' + IdentityText(f.Replaced, true) + ' ' +
                IdentityText(f.TempId, false) + '\n';
    // An absent name is written as "-", an empty one as an empty field. Hex never contains "-", so
    // the parser can tell the two apart.
    for (const RecordedValue& v : r.Values)
        text += "value " + Hex(v.Hive) + ' ' + (v.Machine ? "m " : "u ") +
                QByteArray(v.HivePath.toUtf8().toHex()) + ' ' + (v.Name ? v.Name->toUtf8().toHex() : "-") +
                ' ' + (v.Value.isEmpty() ? QByteArray("-") : v.Value.toUtf8().toHex()) + '\n';
    return r.Decided ? text + "end\n" : text;
}

std::optional<SaveRecord> ParseSaveRecord(const QByteArray& text) {
    // A record cut off within a line lacks the last newline and is refused; one cut after a whole
    // line past the prefix still parses, with Decided left false.
    if (!text.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    if (lines.size() < 3 || (lines[0] != kHead && lines[0] != kHeadWithDevices)) return std::nullopt;
    const bool withDevices = lines[0] == kHeadWithDevices;
    SaveRecord r;
    const QList<QByteArray> mark = lines[1].split(' ');
    const QList<QByteArray> prefix = lines[2].split(' ');
    if (mark.size() != 2 || mark[0] != "mark" || !ValidMark(mark[1])) return std::nullopt;
    r.Mark = mark[1];
    if (prefix.size() != 2 || prefix[0] != "prefix") return std::nullopt;
    const auto prefixPath = Unhex(prefix[1]);
    if (!prefixPath || !PlainPath(*prefixPath)) return std::nullopt;
    r.Prefix = *prefixPath;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        if (r.Decided) return std::nullopt; // nothing after the end line
        if (f.size() == 1 && f[0] == "end") {
            r.Decided = true;
        } else if (f.size() == 2 && f[0] == "root" && r.Files.isEmpty() && r.Values.isEmpty()) {
            // Roots must come before files and values, and files before values; a line out of that
            // order ends in the last branch and refuses the record.
            const auto root = Unhex(f[1]);
            if (!root || !PlainPath(*root)) return std::nullopt;
            r.Roots.append(*root);
        } else if (f.size() == 5 && f[0] == "file" && r.Values.isEmpty()) {
            const auto temp = Unhex(f[1]), path = Unhex(f[2]);
            if (!temp || !path || !PlainPath(*path) || *path == "/") return std::nullopt;
            RecordedFile file;
            // PlainPath allows no trailing slash and "/" itself is refused above, so a name
            // follows the last slash. For "/a" that slash is at 0 and the folder is "/".
            const auto slash = path->rfind('/');
            file.Path = *path;
            file.Dir = slash == 0 ? "/" : path->substr(0, slash);
            const std::string prefixOfTemp = path->substr(0, slash + 1);
            // The temporary must start with the file's folder, and the rest must be the file's
            // temporary name: for /p/a that is /p/.a.qv and this record's mark. One in another
            // folder or with another save's mark refuses the record.
            if (temp->compare(0, prefixOfTemp.size(), prefixOfTemp) != 0) return std::nullopt;
            const auto tempMark = TemporaryMark(temp->substr(prefixOfTemp.size()), path->substr(slash + 1));
            if (!tempMark || *tempMark != r.Mark) return std::nullopt;
            file.Temp = *temp;
            if (!ParseIdentity(f[3], true, withDevices, file.Replaced) ||
                !ParseIdentity(f[4], false, withDevices, file.TempId))
                return std::nullopt;
            r.Files.append(file);
        } else if (f.size() == 6 && f[0] == "value" && (f[2] == "m" || f[2] == "u")) {
            const auto hive = Unhex(f[1]);
            if (!hive || !PlainPath(*hive)) return std::nullopt;
            RecordedValue v;
            v.Hive = *hive;
            v.Machine = f[2] == "m";
            v.HivePath = QString::fromUtf8(QByteArray::fromHex(f[3]));
            if (f[4] != "-") v.Name = QString::fromUtf8(QByteArray::fromHex(f[4]));
            if (f[5] != "-") v.Value = QString::fromUtf8(QByteArray::fromHex(f[5]));
            r.Values.append(v);
        } else {
            return std::nullopt;
        }
    }
    return r;
}
