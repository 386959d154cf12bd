#pragma once
// The oracle for how the game sees its files: a small Windows program (probe/winprobe.c,
// built with mingw-w64) run under the real Wine. Without either, see needtool.h.
#include "winefixture.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

class WineProbe {
public:
    static QString Exe() { return QStringLiteral(QV_WINPROBE); }
    static bool Available() { return RealWinePrefix::Available() && QFileInfo::exists(Exe()); }

    static QByteArray Hex(const QByteArray& bytes) { return bytes.toHex(); }
    // The Windows path under which Wine sees a host path (through Z:).
    static QByteArray WinPath(const QString& host) {
        return "Z:" + QDir::toNativeSeparators(host).replace(u'/', u'\\').toLatin1();
    }

    explicit WineProbe(const RealWinePrefix& prefix) : m_prefix(prefix) {}

    // GetPrivateProfileStringA on the host file; the value's bytes (Windows-1252).
    QByteArray Get(const QString& file, const QByteArray& section, const QByteArray& key,
                   const QByteArray& def) const {
        const QStringList out = Run({"get", Hex(WinPath(file)), Hex(section), Hex(key), Hex(def)});
        return out.isEmpty() ? "<no answer: " + m_prefix.LastErrors().toLocal8Bit() + ">"
                             : QByteArray::fromHex(out[0].mid(1).toLatin1());
    }
    // The same with a buffer of `size` characters, as the game passes one.
    QByteArray Get(const QString& file, const QByteArray& section, const QByteArray& key,
                   const QByteArray& def, int size) const {
        const QStringList out =
            Run({"getn", Hex(WinPath(file)), Hex(section), Hex(key), Hex(def), QByteArray::number(size)});
        return out.isEmpty() ? "<no answer: " + m_prefix.LastErrors().toLocal8Bit() + ">"
                             : QByteArray::fromHex(out[0].mid(1).toLatin1());
    }
    bool Set(const QString& file, const QByteArray& section, const QByteArray& key,
             const QByteArray& value) const {
        const QStringList out = Run({"set", Hex(WinPath(file)), Hex(section), Hex(key), Hex(value)});
        return !out.isEmpty() && out[0] == QStringLiteral("ok");
    }
    // FindFirstFileA/FindNextFileA over a host folder: "name attributes(hex)" in Wine's order.
    QStringList List(const QString& folder) const {
        QStringList entries;
        for (const QStringList& e : Find(folder, "*"))
            entries << e[0] + u' ' + e[1];
        return entries;
    }
    // The same with a pattern: each entry's name, attributes and short name (empty for none),
    // the names in Windows-1252 read as Latin-1.
    QList<QStringList> Find(const QString& folder, const QByteArray& pattern) const {
        QList<QStringList> entries;
        for (const QString& line : Run({"list", Hex(WinPath(folder) + "\\" + pattern)})) {
            if (line == QStringLiteral("end")) break;
            const QStringList parts = line.split(u' ');
            const QString shortName = parts.value(2);
            entries.append({QString::fromLatin1(QByteArray::fromHex(parts[0].toLatin1())), parts.value(1),
                            shortName == u"-"
                                ? QString()
                                : QString::fromLatin1(QByteArray::fromHex(shortName.toLatin1()))});
        }
        return entries;
    }
    // Several operations in one run of the probe (Wine starts once): one answer line each,
    // "list" answers up to its "end" line.
    QStringList Ops(const QList<QByteArray>& args) const { return Run(args); }
    static QByteArray Answer(const QString& line) { return QByteArray::fromHex(line.mid(1).toLatin1()); }

private:
    // The probe ends with 0 or 2: an end with 1 and no output comes from Wine (seen once in a
    // full test run on a busy machine, with nothing on standard error). Every call only reads
    // or sets a value, so such a call is made again, up to three times in all.
    QStringList Run(const QList<QByteArray>& args) const {
        QStringList list{Exe()};
        for (const QByteArray& a : args)
            list << QString::fromLatin1(a);
        QString out;
        for (int attempt = 0; attempt < 3; ++attempt) {
            out = m_prefix.Run(QStringLiteral("wine"), list);
            if (!out.isEmpty() || !m_prefix.LastErrors().endsWith(QStringLiteral("[wine exited with 1]")))
                break;
        }
        return out.split(u'\n', Qt::SkipEmptyParts).replaceInStrings(u"\r"_qs, QString());
    }
    const RealWinePrefix& m_prefix;
};
