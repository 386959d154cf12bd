#include "platform/textlist.h"

#include <QCollator>
#include <algorithm>

qsizetype IndexOfName(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        const QStringView n = eq < 0 ? QStringView() : QStringView(lines[i]).left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

void SortTextList(QStringList& list) {
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}
