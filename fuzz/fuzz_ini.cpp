// INI reader and writer: read, list, then write a key into two sections and read them back.
// Most of a run's time is the atomic replacement's syncs where the folder is on a disk (four
// times as many runs a second on a tmpfs): the folder is a tmpfs where one can be had, and
// each input replaces the file once.
#include "winapi/inifile.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

namespace {
QString Dir() {
    static const QString dir = [] {
        const QString name = QStringLiteral("/qv-fuzz-ini-%1").arg(::getpid());
        for (const QString& base : {QStringLiteral("/dev/shm"), qEnvironmentVariable("XDG_RUNTIME_DIR")})
            if (!base.isEmpty() && QDir().mkpath(base + name)) return base + name;
        QDir().mkpath(QDir::tempPath() + name);
        return QDir::tempPath() + name;
    }();
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Dir() + QStringLiteral("/t.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    for (qsizetype i = 0; i < sections.size() && i < 8; ++i) {
        QStringList lines;
        ini.ReadSectionValues(sections[i], lines);
        for (const QString& line : lines)
            ini.ReadString(sections[i], line.section(u'=', 0, 0), QStringLiteral("d"));
    }
    // Write into a section the file has (when its name is plain) and into a new one.
    QString section = QStringLiteral("FuzzSection");
    if (!sections.isEmpty()) {
        const QString& s = sections.first();
        bool plain = !s.isEmpty() && s.size() < 64;
        for (QChar c : s)
            if (!(c.isLetterOrNumber() && c.unicode() < 128)) plain = false;
        if (plain) section = s;
    }
    const QString value = QString::fromUtf16(u"Wert \u00e4\u20ac 1");
    const QStringList written{section, QStringLiteral("Neu")};
    IniFile writer(path, IniFile::OnUpdate);
    for (const QString& sec : written)
        writer.WriteString(sec, QStringLiteral("FuzzKey"), value);
    writer.UpdateFile();
    IniFile reader(path);
    for (const QString& sec : written)
        if (reader.ReadString(sec, QStringLiteral("FuzzKey"), QString()) != value) std::abort();
    return 0;
}
