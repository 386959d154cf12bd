#include "wine/winregistry.h"

#include "os/fdio.h"
#include "os/fileidentity.h"
#include "os/filename.h"
#include "os/filereading.h"
#include "os/pagedfile.h"
#include "save/atomicfile.h"
#include "save/preparedfile.h"
#include "save/replacementset.h"
#include "winapi/exception.h"
#include "winapi/wineprefix.h"
#include "wine/logging.h"
#include "wine/wineprocesses.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const quint32 kHkcu = 0x80000001u;
const quint32 kHklm = 0x80000002u;

QString ReadHeaderArch(const QString& file) {
    PagedFile hive(file, 0); // its first page only
    return hive.IsOpen() ? HiveArch(hive) : QString();
}

} // namespace

const char* WriteProtection(const QString& prefix, const QString& hive) {
    struct stat st;
    const QByteArray folder = EncodeFileName(prefix);
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "the prefix's folder does not exist";
    if (IsWriteProtected(hive)) return "the hive is write-protected";
    if ((st.st_mode & 0222) == 0 || ::access(folder.constData(), W_OK) != 0)
        return "the prefix's folder is write-protected";
    return nullptr;
}

QString PrefixArch() {
    const QString prefix = WinePrefix();
    for (const char* hive : {"/system.reg", "/user.reg"}) {
        const QString arch = ReadHeaderArch(prefix + QLatin1String(hive));
        if (!arch.isEmpty()) return arch;
    }
    return IsDirectory(prefix + QStringLiteral("/drive_c/windows/syswow64")) ? QStringLiteral("win64")
                                                                             : QStringLiteral("win32");
}

TRegistry::TRegistry(quint32 access, RegistryBatch* batch)
    : m_access(access), m_root(kHkcu), m_batch(batch) {}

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

QString TRegistry::HivePath(const QString& key, PagedFile* reading) const {
    if (m_root != kHklm) return key;
    // The architecture of the hive being read, from that very reading: another reading of its
    // header may catch the file while it is written again.
    return Wow32MachinePath(key, [reading] {
        const QString arch = reading ? HiveArch(*reading) : QString();
        return arch.isEmpty() ? PrefixArch() : arch;
    });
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
    if (!(m_access & 0x2)) return true;
    const char* why = WriteProtection(WinePrefix(), *file);
    if (why)
        qCWarning(lcWine).noquote() << "cannot open" << ReadableFileName(*file) << "for writing -" << why;
    return why == nullptr;
}

namespace {
// Whether a hive looks caught while it was being written: Wine ends every hive with a line's
// end, and a writer that truncates a file and writes it again (cp, a restore) writes it in
// pieces of whole pages, so a file that stops in the middle of a line or at a page's end may
// be one cut short, whatever its time stamps say (the writer may pause for longer than a tick).
bool MaybeCutShort(PagedFile& paged) {
    return paged.Size() % PagedFile::kPageSize == 0 || paged.At(paged.Size() - 1) != '\n';
}

// Reads a hive through `read` (which returns an optional and reads the pages it needs),
// again when the file was rewritten in place while it was read. A reading that lacks what was
// looked for in a file that may be cut short (MaybeCutShort) counts only once the file stood
// still for a moment: a hive cut short at rest lacks the key, one caught while it is written
// again does not. A hive that keeps changing is read whole at once, which takes one version
// far more often than a reading by pages, and, when its size or time stamp moved meanwhile,
// whole once more: the same bytes twice are one version (a time stamp touched by a sync tool)
// when they hold what was looked for. When even that catches no single version, nothing, and
// `changing` is set.
template <typename Read>
auto ReadStableHive(const QString& file, Read read, bool* changing = nullptr)
    -> decltype(read(std::declval<PagedFile&>())) {
    std::optional<FileIdentity> cutShort; // the file as a reading found it, cut short
    for (int attempt = 0; attempt < 3; ++attempt) {
        PagedFile paged(file);
        auto result = read(paged);
        if (!paged.IsOpen()) return result;
        if (paged.Intact()) {
            if (result || !MaybeCutShort(paged) || cutShort == paged.Opened()) return result;
            cutShort = paged.Opened();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        qCInfo(lcWine).noquote() << ReadableFileName(file) << "changed while it was read";
    }
    PagedFile whole(file);
    whole.Whole();
    auto result = read(whole);
    if (!whole.IsOpen() || (whole.Intact() && (result || cutShort == whole.Opened()))) return result;
    PagedFile again(file);
    if (whole.ReadInFull() && again.IsOpen() && again.Size() == whole.Size() &&
        again.Whole() == whole.Whole() && again.ReadInFull() && result)
        return result;
    qCWarning(lcWine).noquote() << ReadableFileName(file) << "kept changing while it was read";
    if (changing) *changing = true;
    return {};
}
} // namespace

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = Absolute(key);
    if (canCreate && !KeyExists(key)) CreateKey(key);
    const auto file = HiveFile();
    if (!file || !HasFullAccess()) return false;
    m_changing = false;
    if (const HiveText* held = m_batch ? m_batch->Held(*file) : nullptr) {
        const QString hivePath = HivePath(path);
        const auto block = held->FindBlock(hivePath);
        if (!block && !held->KeyExists(hivePath)) return false;
        CloseKey();
        m_current = path;
        m_values = block ? held->Values(*block) : QList<HiveValue>{};
        return true;
    }
    const auto values = ReadStableHive(
        *file,
        [&](PagedFile& paged) -> std::optional<QList<HiveValue>> {
            if (!paged.IsOpen() || !HasHiveHeader(paged)) return std::nullopt;
            const QString hivePath = HivePath(path, &paged);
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
    if (const HiveText* held = m_batch ? m_batch->Held(*file) : nullptr)
        return held->KeyExists(HivePath(Absolute(key)));
    return ReadStableHive(*file,
                          [&](PagedFile& paged) -> std::optional<bool> {
                              if (!paged.IsOpen() || !HasHiveHeader(paged)) return std::nullopt;
                              const HiveText hive(paged.Whole());
                              if (!hive.KeyExists(HivePath(Absolute(key), &paged))) return std::nullopt;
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
// Why a hive may not be rewritten now, or nothing: write-protected (WriteProtection), a server
// of the prefix running (asked through `serverRunning`, once), too large or not well-formed (a
// hive we cannot read whole is never rewritten), or changed while it was read.
const char* RefusalOf(const QString& file, PagedFile& paged, const std::function<bool()>& serverRunning,
                      const std::optional<HiveText>& hive) {
    if (const char* why = WriteProtection(WinePrefix(), file)) return why;
    if (serverRunning()) return "a Wine server of the prefix is running";
    if (paged.IsOpen() && paged.Size() > kMaxWholeFile) return "it cannot be read whole";
    if (!hive || !hive->IsWellFormed()) return "it is not a well-formed hive";
    if (paged.IsOpen() && !paged.Intact()) return "it changed while it was read";
    return nullptr;
}

// The hive as it is now, when it may be rewritten (see RefusalOf); a new one where there is none.
std::optional<HiveText> ReadWritableHive(const QString& file, bool machine,
                                         const std::function<bool()>& serverRunning,
                                         std::optional<FileIdentity>* read = nullptr) {
    PagedFile paged(file);
    const bool exists = Exists(file);
    std::optional<HiveText> hive;
    if (!exists)
        hive.emplace(NewHiveHeader(machine, PrefixArch()));
    else if (paged.IsOpen() && paged.Size() <= kMaxWholeFile)
        hive.emplace(paged.Whole());
    if (const char* why = RefusalOf(file, paged, serverRunning, hive)) {
        qCWarning(lcWine).noquote() << "refused to write" << ReadableFileName(file) << "-" << why;
        return std::nullopt;
    }
    if (read) *read = exists ? IdentityOf(Native(file)) : std::nullopt;
    return hive;
}

void Apply(HiveText& hive, const QString& hivePath, const std::optional<std::pair<QString, QString>>& value,
           qint64 nowMs) {
    if (!value && hive.KeyExists(hivePath)) return;
    hive.SetValue(hivePath, value, nowMs / 1000, (nowMs % 1000) * 10000);
}
} // namespace

struct RegistryBatch::Hive {
    QString File;
    bool Machine = false;
    HiveText Original;                  // as read, checked
    QList<qsizetype> Writes;            // the batch's writes to it, in their order
    std::optional<HiveText> Changed;    // with those writes, made when first needed
    std::optional<FileIdentity> ReadAs; // the file when it was read
};

RegistryBatch::RegistryBatch(ReplacementSet* save) : m_save(save) {}

RegistryBatch::~RegistryBatch() = default;

const HiveText& RegistryBatch::Now(Hive& h) {
    if (h.Writes.isEmpty()) return h.Original;
    if (!h.Changed) {
        h.Changed = h.Original;
        for (const qsizetype i : h.Writes)
            Apply(*h.Changed, m_changes[i].hivePath, m_changes[i].value, m_changes[i].nowMs);
    }
    return *h.Changed;
}

bool RegistryBatch::ServerRunning() {
    if (!m_wineRunning) m_wineRunning = WineServerRunning();
    return *m_wineRunning;
}

const HiveText* RegistryBatch::Held(const QString& file) {
    for (const auto& h : m_hives)
        if (h->File == file) return &Now(*h);
    return nullptr;
}

const HiveText* RegistryBatch::Writable(const QString& file, bool machine) {
    if (const HiveText* held = Held(file)) return held;
    std::optional<FileIdentity> readAs;
    auto hive = ReadWritableHive(
        file, machine, [this] { return ServerRunning(); }, &readAs);
    if (!hive) return nullptr;
    m_hives.push_back(std::make_unique<Hive>(Hive{file, machine, *hive, {}, std::nullopt, readAs}));
    return &m_hives.back()->Original;
}

void RegistryBatch::Record(const QString& file, const QString& hivePath,
                           const std::optional<std::pair<QString, QString>>& value) {
    m_changes.append({file, hivePath, value, QDateTime::currentMSecsSinceEpoch()});
    for (const auto& h : m_hives) {
        if (h->File != file) continue;
        h->Writes << m_changes.size() - 1;
        if (h->Changed) Apply(*h->Changed, hivePath, value, m_changes.last().nowMs);
    }
}

bool RegistryBatch::Prepare(ReplacementSet& set, Hive& h, qsizetype limit) {
    QList<qsizetype> writes;
    for (const qsizetype i : h.Writes)
        if (i < limit) writes << i;
    if (writes.isEmpty()) return true;
    if (h.Original.Data().isEmpty()) return false; // it could not be read again
    // One write is made on the way out, from the bytes as read: a large hive is not copied.
    if (writes.size() == 1) {
        const Change& c = m_changes[writes[0]];
        if (!c.value && h.Original.KeyExists(c.hivePath)) return true;
        const HiveText::Edit edit =
            h.Original.PlanValue(c.hivePath, c.value, c.nowMs / 1000, (c.nowMs % 1000) * 10000);
        const QByteArray& data = h.Original.Data();
        return set.Add(
            h.File, {QByteArrayView(data).first(edit.from), edit.text, QByteArrayView(data).sliced(edit.to)});
    }
    HiveText changed = h.Original;
    for (const qsizetype i : writes)
        Apply(changed, m_changes[i].hivePath, m_changes[i].value, m_changes[i].nowMs);
    return set.Add(h.File, {changed.Data()});
}

bool RegistryBatch::Commit(QString* failedName, qsizetype* failedAt) {
    // A hive that another program rewrote since the batch read it is read again, and the
    // batch's writes are made in that version.
    for (auto& h : m_hives) {
        if (!h->ReadAs || IdentityOf(Native(h->File)) == h->ReadAs) continue;
        qCInfo(lcWine).noquote() << ReadableFileName(h->File) << "changed since it was read - read again";
        std::optional<FileIdentity> readAs;
        const auto again = ReadWritableHive(
            h->File, h->Machine, [this] { return ServerRunning(); }, &readAs);
        h->Original = again.value_or(HiveText(QByteArray()));
        h->Changed.reset();
        h->ReadAs = again ? readAs : std::nullopt;
    }
    auto firstOf = [this](const Hive& h) { return h.Writes.isEmpty() ? m_changes.size() : h.Writes.first(); };
    // Each changed hive is prepared in full; when one fails, the hives are made again with only
    // the writes before the first one it held, so that no write after it is prepared.
    // Without a save of its own the batch replaces its hives itself, each whole, once all of
    // them are prepared.
    ReplacementSet own(NewMark(), nullptr);
    ReplacementSet* set = m_save ? m_save : &own;
    qsizetype limit = m_changes.size();
    std::optional<qsizetype> failed;
    for (bool again = true; again;) {
        again = false;
        for (auto& h : m_hives) {
            set->Drop(h->File);
            if (Prepare(*set, *h, limit)) continue;
            failed = limit = firstOf(*h);
            again = true;
            break;
        }
    }
    for (Prepared& p : own.Files()) {
        if (NameTemporary(p) && ::rename(p.Temp.c_str(), p.Path.c_str()) == 0) {
            qCInfo(lcWine).noquote() << "replaced" << ReadableFileName(p.Path);
            SyncDirectory(p.Dir);
            Release(p);
        } else {
            qCWarning(lcWine).noquote() << "could not replace" << ReadableFileName(p.Path);
            Discard(p);
            for (const auto& h : m_hives)
                if (!failed && TargetOf(h->File) == p.Path) failed = firstOf(*h);
        }
    }
    own.Files().clear();
    // What each hive gets, for a recovery that finds the hive changed by another program.
    if (m_save)
        for (qsizetype i = 0; i < limit; ++i) {
            const Change& c = m_changes[i];
            bool machine = false;
            for (const auto& h : m_hives)
                if (h->File == c.file) machine = h->Machine;
            m_save->RecordValue(c.file, machine, c.hivePath,
                                c.value ? std::optional<QString>(c.value->first) : std::nullopt,
                                c.value ? c.value->second : QString());
        }
    const std::optional<Change> failing = failed ? std::optional(m_changes[*failed]) : std::nullopt;
    m_changes.clear();
    m_hives.clear();
    if (!failing) return true;
    if (failedName) *failedName = failing->value ? failing->value->first : QString();
    if (failedAt) *failedAt = *failed;
    return false;
}

bool TRegistry::ModifyHive(const QString& key, const std::optional<std::pair<QString, QString>>& value) {
    const auto file = HiveFile();
    if (!file || key.isEmpty()) return false;
    const QString hivePath = HivePath(key);
    if (m_batch) {
        const HiveText* hive = m_batch->Writable(*file, m_root == kHklm);
        if (!hive) return false;
        if (!value && hive->KeyExists(hivePath)) return true;
        m_batch->Record(*file, hivePath, value);
        return true;
    }
    const auto hive = ReadWritableHive(*file, m_root == kHklm, [] { return WineServerRunning(); });
    if (!hive) return false;
    if (!value && hive->KeyExists(hivePath)) return true;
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
