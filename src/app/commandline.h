#pragma once
// The editor's command line: its options, the German help text and the manual page, all
// made from one table so that they cannot drift apart.
#include <QString>
#include <QStringList>

struct CommandLine {
    bool Help = false;
    bool Version = false;
    bool ListPrefixes = false;
    bool Verbose = false;
    QString Prefix; // --prefix DIR, empty when not given
    QString Error;  // the parser's message for a wrong command line; empty when it is right
};

// The arguments without Qt's own options (-style windows, --platform offscreen, -reverse ...),
// which the application object takes itself.
QStringList WithoutQtOptions(const QStringList& arguments);
// A field of --list-prefixes: tab, newline and backslash written as \t, \n and \\, other
// control characters and bytes that are not UTF-8 as \xHH, so that every find stays one line
// of tab-separated fields that a terminal shows as it is.
QString EscapeListField(const QString& field);
// Reads the program's options; Qt's own are passed over.
CommandLine ParseCommandLine(const QStringList& arguments);
QString ProgramVersion();
QString HelpText();
// The manual page (roff) with the same texts.
QString ManPage();
// The AppStream metainfo from its template, the launchers named from the search's table.
QString MetaInfo(QString templateText);
