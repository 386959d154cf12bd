/*
 * Turns stored key bindings into lines for reading. BindingLines splits each line at its first
 * "=", KeyCodeText adds the key's name to the code, and for the main section ActionText replaces
 * the action by its declared text. Both find their texts through LookupName in "name=value" lists
 * passed in by the caller.
 */
#include "keys/keys.h"

#include "tools/tools.h"
#include "winapi/textlist.h"

QString ControlsIniPath;

QString LookupName(const QStringList& lines, const QString& name) {
    const qsizetype i = IndexOfName(lines, name);
    if (i < 0) return QString();
    const qsizetype eq = lines[i].indexOf(u'=');
    return eq < 0 ? QString() : lines[i].mid(eq + 1);
}

// With the line "65=A" the code 65 gives "A (65)"; without it, or with an empty name, "(65)
// unknown".
QString KeyCodeText(const QString& code, const QStringList& keyNames) {
    const QString t = TrimText(code);
    const QString m = TrimText(LookupName(keyNames, t));
    if (!t.isEmpty() && m.isEmpty()) return u'(' + t + QStringLiteral(") unknown");
    return m + QStringLiteral(" (") + t + u')';
}

QString ActionText(const QString& name, const QStringList& declarations) {
    const QString a = TrimText(name);
    const QString d = TrimText(LookupName(declarations, a));
    if (!a.isEmpty() && d.isEmpty()) return u'(' + a + QStringLiteral(") ??");
    return d;
}

// Works on its own copy of the list. For each of the two names the first match is removed, in
// whatever case it is written; a later duplicate stays.
QStringList BindingSections(QStringList sections) {
    for (const char* name : {"key", "declaration"}) {
        for (qsizetype i = 0; i < sections.size(); ++i) {
            if (sections[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                sections.removeAt(i);
                break;
            }
        }
    }
    return sections;
}

bool IsMainSection(const QString& section) {
    QString upper = section;
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return upper == QStringLiteral("MAIN");
}

QStringList BindingLines(const QStringList& sectionLines, const QStringList& keyNames, bool main,
                         const QStringList& declarations) {
    QStringList lines;
    for (const QString& line : sectionLines) {
        const qsizetype eq = line.indexOf(u'=');
        const QString a = eq < 0 ? line : line.left(eq);
        const QString v = eq < 0 ? QString() : line.mid(eq + 1);
        lines << a + QStringLiteral(" = ") + KeyCodeText(v, keyNames);
    }
    if (main) {
        for (QString& line : lines) {
            // The action part was cut before any "=", so the first one here is the separator added
            // above, even if a key name contains another.
            const qsizetype eq = line.indexOf(u'=');
            line = ActionText(line.left(eq), declarations) + QStringLiteral(" = ") + line.mid(eq + 1);
        }
    }
    return lines;
}
