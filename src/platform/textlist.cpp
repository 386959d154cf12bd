#include "platform/textlist.h"

#include <QCollator>
#include <QLocale>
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
    // The user's collation; without a locale (C/POSIX) the one the game's platform uses then.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // That platform's word sort gives hyphens and apostrophes no weight; only texts equal
    // without them are told apart by them.
    auto word = [](QString text) { return text.remove(u'-').remove(u'\''); };
    QList<std::pair<QString, QString>> keyed;
    for (const QString& text : list)
        keyed.append({word(text), text});
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const int c = collator.compare(a.first, b.first);
        return c != 0 ? c < 0 : collator.compare(a.second, b.second) < 0;
    });
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = keyed[i].second;
}
