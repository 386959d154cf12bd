#include "wine/winregistry.h"

#include "os/filename.h"
#include "os/filereading.h"
#include "os/pagedfile.h"
#include "save/atomicfile.h"
#include "save/replacementset.h"
#include "winapi/exception.h"
#include "winapi/wineprefix.h"
#include "wine/logging.h"
#include "wine/wineprocesses.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const quint32 kHkcu = 0x80000001u;
const quint32 kHklm = 0x80000002u;

QString ReadHeaderArch(const QString& file) {
    PagedFile hive(file, 0); // its first page only
    return hive.IsOpen() ? HiveArch(hive) : QString();
}

bool DirectoryWriteProtected(const QString& dir) {
    struct stat st;
    const QByteArray native = EncodeFileName(dir);
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
    return (st.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0;
}

} // namespace

QString PrefixArch() {
    const QString prefix = WinePrefix();
    for (const char* hive : {"/system.reg", "/user.reg"}) {
        const QString arch = ReadHeaderArch(prefix + QLatin1String(hive));
        if (!arch.isEmpty()) return arch;
    }
    return IsDirectory(prefix + QStringLiteral("/drive_c/windows/syswow64")) ? QStringLiteral("win64")
                                                                             : QStringLiteral("win32");
}

TRegistry::TRegistry(quint32 access) : m_access(access), m_root(kHkcu) {}

void TRegistry::SetRootKey(quint32 rootKey) {
    CloseKey();
    m_root = rootKey;
}

QString TRegistry::Absolute(const QString& key) const {
    QString k = key;
    const bool relative = !k.startsWith(u'\\');
    while (k.startsWith(u'\\'))
        k.remove(0, 1);
    while (k.endsWith(u'\\'))
        k.chop(1);
    if (relative && m_current && !m_current->isEmpty())
        return k.isEmpty() ? *m_current : *m_current + u'\\' + k;
    return k;
}

std::optional<QString> TRegistry::HiveFile() const {
    if (m_root == kHklm) return WinePrefix() + QStringLiteral("/system.reg");
    if (m_root == kHkcu) return WinePrefix() + QStringLiteral("/user.reg");
    return std::nullopt;
}

QString TRegistry::HivePath(const QString& key) const {
    if (m_root != kHklm) return key;
    return Wow32MachinePath(key, [] { return PrefixArch(); });
}

QString Wow32MachinePath(const QString& key, const std::function<QString()>& arch) {
    // 32-bit programs see HKLM\Software of a 64-bit prefix below Wow6432Node.
    const qsizetype cut = key.indexOf(u'\\');
    const QString first = cut < 0 ? key : key.left(cut);
    if (first.compare(QStringLiteral("Software"), Qt::CaseInsensitive) != 0) return key;
    if (arch() != QStringLiteral("win64")) return key;
    const QString rest = cut < 0 ? QString() : key.mid(cut + 1);
    if (rest.section(u'\\', 0, 0).compare(QStringLiteral("Wow6432Node"), Qt::CaseInsensitive) == 0)
        return key;
    return first + QStringLiteral("\\Wow6432Node") + (rest.isEmpty() ? QString() : u'\\' + rest);
}

bool TRegistry::HasFullAccess() const {
    const auto file = HiveFile();
    if (!file) return false;
    if ((m_access & 0x2) && (IsWriteProtected(*file) || DirectoryWriteProtected(WinePrefix()))) return false;
    return true;
}

namespace {
// Reads a hive through `read` (which returns an optional and reads the pages it needs),
// again when the file was rewritten in place while it was read. A hive that keeps changing
// is read whole at once, which takes one version far more often than a reading by pages,
// and, when its size or time stamp moved meanwhile, whole once more: the same bytes twice
// are one version (a time stamp touched by a sync tool). When even that catches no single
// version, nothing, and `changing` is set.
template <typename Read>
auto ReadStableHive(const QString& file, Read read, bool* changing = nullptr)
    -> decltype(read(std::declval<PagedFile&>())) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        PagedFile paged(file);
        auto result = read(paged);
        if (!paged.IsOpen() || paged.Intact()) return result;
        qCInfo(lcWine).noquote() << file << "changed while it was read";
    }
    PagedFile whole(file);
    whole.Whole();
    auto result = read(whole);
    if (!whole.IsOpen() || whole.Intact()) return result;
    PagedFile again(file);
    if (whole.ReadInFull() && again.IsOpen() && again.Size() == whole.Size() &&
        again.Whole() == whole.Whole() && again.ReadInFull())
        return result;
    qCWarning(lcWine).noquote() << file << "kept changing while it was read";
    if (changing) *changing = true;
    return {};
}
} // namespace

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = Absolute(key);
    if (canCreate && !KeyExists(key)) CreateKey(key);
    const auto file = HiveFile();
    if (!file || !HasFullAccess()) return false;
    const QString hivePath = HivePath(path);
    m_changing = false;
    const auto values = ReadStableHive(
        *file,
        [&](PagedFile& paged) -> std::optional<QList<HiveValue>> {
            if (!paged.IsOpen() || !HasHiveHeader(paged)) return std::nullopt;
            // Wine keeps its keys in order, so the key is usually found on a few pages; only a
            // key that is not where that order puts it takes the full reading.
            if (auto values = FindValuesQuickly(paged, hivePath, 0)) return values;
            const HiveText hive(paged.Whole());
            const auto block = hive.FindBlock(hivePath);
            if (!block && !hive.KeyExists(hivePath)) return std::nullopt;
            return block ? hive.Values(*block) : QList<HiveValue>{};
        },
        &m_changing);
    if (!values) return false;
    CloseKey();
    m_current = path;
    m_values = *values;
    return true;
}

bool TRegistry::KeyExists(const QString& key) {
    const auto file = HiveFile();
    if (!file || !HasFullAccess()) return false;
    const QString hivePath = HivePath(Absolute(key));
    return ReadStableHive(*file,
                          [&](PagedFile& paged) -> std::optional<bool> {
                              if (!paged.IsOpen() || !HasHiveHeader(paged)) return std::nullopt;
                              const HiveText hive(paged.Whole());
                              if (!hive.KeyExists(hivePath)) return std::nullopt;
                              return true;
                          })
        .value_or(false);
}

bool TRegistry::CreateKey(const QString& key) {
    if (!ModifyHive(Absolute(key), std::nullopt))
        throw ERegistryException(QStringLiteral("Erzeugung von Schlüssel %1 misslungen").arg(key));
    return true;
}

const HiveValue* TRegistry::FindValue(const QString& name) const {
    return FindValueNamed(m_values, name);
}

bool TRegistry::ValueExists(const QString& name) {
    return m_current && FindValue(name) != nullptr;
}

QString TRegistry::ReadString(const QString& name) {
    const HiveValue* v = m_current ? FindValue(name) : nullptr;
    if (!v || v->Malformed)
        throw ERegistryException(QStringLiteral("Konnte Daten für '%1' nicht holen").arg(name));
    if (v->Data.isEmpty()) return QString();
    if (v->Type != REG_SZ && v->Type != REG_EXPAND_SZ)
        throw ERegistryException(QStringLiteral("Ungültiger Datentyp für '%1'").arg(name));
    return StringData(v->Data);
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    if (!m_current || !ModifyHive(*m_current, std::make_pair(name, value)))
        throw ERegistryException(QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(name));
    // Keep the open key's view current.
    for (HiveValue& v : m_values) {
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0) {
            v = *ParseValueLine(FormatStringValue(v.Name, value));
            return;
        }
    }
    m_values.append(*ParseValueLine(FormatStringValue(name, value)));
}

void TRegistry::CloseKey() {
    m_current.reset();
    m_values.clear();
}

namespace {
RegistryBatch* g_batch = nullptr;

// The hive's bytes, when it may be rewritten now: writable, no server running for the
// prefix, and well-formed (a hive we cannot read whole is never rewritten).
std::optional<HiveText> WritableHive(const QString& file, bool machine, PagedFile& paged) {
    auto refuse = [&file](const char* why) -> std::optional<HiveText> {
        qCWarning(lcWine).noquote() << "refused to write" << file << "-" << why;
        return std::nullopt;
    };
    if (DirectoryWriteProtected(WinePrefix()) || IsWriteProtected(file))
        return refuse("the prefix or the hive is write-protected");
    if (WineServerRunning()) return refuse("a Wine server of the prefix is running");
    const bool exists = Exists(file);
    if (exists && (!paged.IsOpen() || paged.Size() > kMaxWholeFile)) return refuse("it cannot be read whole");
    HiveText hive(exists ? paged.Whole() : NewHiveHeader(machine, PrefixArch()));
    if (!hive.IsWellFormed()) return refuse("it is not a well-formed hive");
    if (exists && !paged.Intact()) return refuse("it changed while it was read");
    return hive;
}
} // namespace

RegistryBatch::RegistryBatch(ReplacementSet* save) : m_save(save), m_outer(g_batch) {
    g_batch = this;
}

RegistryBatch::~RegistryBatch() {
    g_batch = m_outer;
}

bool RegistryBatch::Commit(QString* failedName) {
    QList<Change> changes;
    changes.swap(m_changes);
    QStringList files;
    for (const Change& c : changes)
        if (!files.contains(c.file)) files << c.file;
    // Each hive is prepared in full first; when one fails, the hives are prepared again
    // with only the changes made before the failing one, so that no change after it is
    // written, whichever hive it belongs to.
    // Into the save's set, or into one of its own that takes effect here.
    std::optional<ReplacementSet> own;
    if (!m_save) own.emplace(SaveScope{WinePrefix(), {}});
    ReplacementSet* set = m_save ? m_save : &*own;
    qsizetype limit = changes.size();
    std::optional<qsizetype> failedAt;
    for (bool again = true; again;) {
        again = false;
        for (const QString& file : files) {
            set->Drop(file);
            qsizetype first = 0;
            while (first < limit && changes[first].file != file)
                ++first;
            if (first == limit) continue;
            bool ok = false;
            {
                PagedFile paged(file);
                if (auto hive = WritableHive(file, changes[first].machine, paged)) {
                    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
                    for (qsizetype i = first; i < limit; ++i) {
                        const Change& c = changes[i];
                        if (c.file != file || (!c.value && hive->KeyExists(c.hivePath))) continue;
                        hive->SetValue(c.hivePath, c.value, nowMs / 1000, (nowMs % 1000) * 10000);
                    }
                    // The changed text is a copy by now: it must come from one version of the file.
                    ok = (!paged.IsOpen() || paged.Intact()) && set->Add(file, {hive->Data()});
                }
            }
            if (!ok) {
                failedAt = limit = first;
                again = true;
                break;
            }
        }
    }
    // What each hive gets, for a recovery that finds the hive changed by another program.
    for (qsizetype i = 0; i < limit; ++i) {
        const Change& c = changes[i];
        set->RecordValue(c.file, c.machine, c.hivePath,
                         c.value ? std::optional<QString>(c.value->first) : std::nullopt,
                         c.value ? c.value->second : QString());
    }
    const bool committed = !own || own->Commit();
    if (failedAt) {
        const Change& c = changes[*failedAt];
        if (failedName) *failedName = c.value ? c.value->first : QString();
        return false;
    }
    return committed;
}

bool TRegistry::ModifyHive(const QString& key, const std::optional<std::pair<QString, QString>>& value) {
    const auto file = HiveFile();
    if (!file || key.isEmpty()) return false;
    PagedFile paged(*file);
    const auto hive = WritableHive(*file, m_root == kHklm, paged);
    if (!hive) return false;
    const QString hivePath = HivePath(key);
    if (!value && hive->KeyExists(hivePath)) return true;
    if (g_batch) {
        g_batch->m_changes.append({*file, m_root == kHklm, hivePath, value});
        return true;
    }

    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const HiveText::Edit edit = hive->PlanValue(hivePath, value, nowMs / 1000, (nowMs % 1000) * 10000);
    const QByteArray& data = hive->Data();
    return WriteFileAtomically(*file, {data.first(edit.from), edit.text, data.sliced(edit.to)});
}

namespace {
// Where keys that others than Wine added to a machine hive are looked for: its end.
constexpr qint64 kAppendedKeysTail = 8 * 1024;
} // namespace

std::optional<QString> ReadMachineString(const QString& prefix, const QString& key, const QString& name,
                                         qint64* near, bool prefetch) {
    return ReadStableHive(
        prefix + QStringLiteral("/system.reg"), [&](PagedFile& paged) -> std::optional<QString> {
            if (!paged.IsOpen()) return std::nullopt;
            if (prefetch) {
                // The header, the tail, and the search's first steps out from `near` with the
                // lines they touch.
                const qint64 size = paged.Size(), from = near ? *near : -1;
                QList<std::pair<qint64, qint64>> ranges{{0, PagedFile::kPageSize},
                                                        {size - kAppendedKeysTail - 1, size}};
                if (from >= 0) ranges.append({from - kFirstHiveStep, from + kFirstHiveStep + 2048});
                paged.Prefetch(ranges);
            }
            if (!HasHiveHeader(paged)) return std::nullopt;
            const auto values = FindValuesQuickly(
                paged, Wow32MachinePath(key, [&] { return HiveArch(paged); }), kAppendedKeysTail, near);
            if (!values) return std::nullopt;
            const HiveValue* v = FindValueNamed(*values, name);
            if (!v || v->Malformed || (v->Type != REG_SZ && v->Type != REG_EXPAND_SZ)) return std::nullopt;
            return StringData(v->Data);
        });
}

bool MachineHiveInPageCache(const QString& prefix) {
    return InPageCache(prefix + QStringLiteral("/system.reg"));
}
