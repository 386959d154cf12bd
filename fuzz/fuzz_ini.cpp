// INI reader and writer: read, list, then write a key and read it back.
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

namespace {
QString Dir() {
    static const QString dir = [] {
        QString d = QStringLiteral("/dev/shm/qv-fuzz-ini-%1").arg(::getpid());
        if (!QDir().mkpath(d)) d = QDir::tempPath() + QStringLiteral("/qv-fuzz-ini-%1").arg(::getpid());
        QDir().mkpath(d);
        return d;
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
    for (const QString& sec : {section, QStringLiteral("Neu")}) {
        IniFile writer(path);
        writer.WriteString(sec, QStringLiteral("FuzzKey"), value);
        if (IniFile(path).ReadString(sec, QStringLiteral("FuzzKey"), QString()) != value) std::abort();
    }
    return 0;
}
