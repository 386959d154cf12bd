#pragma once
// The key-binding viewer's rules, free of any control.
#include <QString>
#include <QStringList>

// Path of the key-binding file of the current installation, as the last load built it.
extern QString ControlsIniPath;

// The text after "=" of the first name=value line whose name equals `name` (case ignored);
// empty when there is none.
QString LookupName(const QStringList& lines, const QString& name);
// The display form of a key code: "Space (32)", or "(32) unknown" for a code without name.
QString KeyCodeText(const QString& code, const QStringList& keyNames);
// The display form of an action of the main section: its description, or "(Jump) ??".
QString ActionText(const QString& name, const QStringList& declarations);
// The section names offered: the first "key" and the first "declaration" taken out.
QStringList BindingSections(QStringList sections);
// Whether a section gets the descriptions of the main area ("MAIN" in any case).
bool IsMainSection(const QString& section);
// The lines shown for a section's action=code lines.
QStringList BindingLines(const QStringList& sectionLines, const QStringList& keyNames, bool main,
                         const QStringList& declarations);
