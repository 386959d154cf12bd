#include "launchers/lastchoice.h"

#include "os/filename.h"

#include <QList>

QString LastChoiceFromSettings(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("lastPrefix=")) continue;
        const QString folder = DecodeFileName(QByteArray::fromPercentEncoding(trimmed.mid(11)));
        return folder.startsWith(u'/') ? folder : QString();
    }
    return QString();
}

QByteArray LastChoiceSettingsText(const QString& prefix) {
    // Blanks are encoded too: the reader trims the line, so a folder name ending in a blank
    // would come back without it.
    return "[General]\nlastPrefix=" + EncodeFileName(prefix).toPercentEncoding("/") + '\n';
}
