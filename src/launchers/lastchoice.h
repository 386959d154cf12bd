#pragma once
// The prefix the player picked last in the chooser, as its settings file keeps it
// ("[General]" and "lastPrefix=" with the folder's bytes percent-encoded).
#include <QByteArray>
#include <QString>

// The remembered folder, empty when the text names none.
QString LastChoiceFromSettings(const QByteArray& text);
QByteArray LastChoiceSettingsText(const QString& prefix);
