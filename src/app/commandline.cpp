/*
 * Turns the program's arguments into a CommandLine and builds the texts that describe them: the
 * help, the manual page and the launcher lists in a metadata template. The table from Options()
 * feeds the parser, the help and the manual page alike, so a new row shows up in all three, but
 * its value must still be read in ParseCommandLine. Qt's own options are taken out before parsing,
 * since the application object, made later, reads them from the command line itself. Errors are
 * returned as German text; nothing here prints or exits.
 */
#include "app/commandline.h"

#include "launchers/launchers.h"
#include "os/filename.h"
#include "ui/form1.h"

#include <QCommandLineParser>

namespace {

// Names stand without dashes. An empty Value also tells QCommandLineParser that the option takes
// no value.
struct OptionRow {
    QStringList Names;
    QString Value; // the value's name, empty for a switch
    QString Text;
};

const QString kSummary =
    QStringLiteral("Einstellungen, Profile und Registry-Werte des Spiels Quelvaris in seinem "
                   "Wine-Präfix bearbeiten, ohne Wine zu starten.");

// The names must match those ParseCommandLine asks for: for an unknown name isSet() just warns and
// returns false.
QList<OptionRow> Options() {
    return {
        {{QStringLiteral("prefix")},
         QStringLiteral("ORDNER"),
         QStringLiteral("Bearbeitet das Spiel im Wine-Präfix ORDNER, ohne zu suchen.")},
        {{QStringLiteral("list-prefixes")},
         QString(),
         QStringLiteral(
             "Listet jedes gefundene Präfix mit dem Spiel (Programm, Präfix, Spielordner, durch "
             "Tabulatoren getrennt, eine Zeile je Präfix; Tabulator, Zeilenwechsel und \\ in einem Namen "
             "stehen als \\t, \\n und \\\\, andere Steuerzeichen und Bytes, die kein UTF-8 sind, als \\xHH; "
             "ein schreibgeschütztes Präfix trägt als viertes Feld write-protected) "
             "und endet; Rückgabewert 0, wenn eines gefunden wurde, sonst 1.")},
        {{QStringLiteral("verbose")},
         QString(),
         QStringLiteral(
             "Schreibt auf die Standardfehlerausgabe, welches Präfix gewählt wurde, welche Dateien "
             "gelesen und geschrieben wurden und was abgelehnt wurde und warum.")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QString(), QStringLiteral("Zeigt diese Hilfe.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QString(), QStringLiteral("Zeigt die Version.")},
    };
}

// Which prefix the editor opens; the launchers are named from the search's own table.
QString OrderText() {
    // The last name is split off to follow "und", as in "A, B und C". This needs at least two
    // launchers: takeLast() must not meet an empty list, and a single name would leave nothing
    // before "und".
    QStringList names = LauncherNames();
    const QString last = names.takeLast();
    return QStringLiteral(
               "Welches Präfix: das mit --prefix angegebene, sonst WINEPREFIX, sonst die Präfixe von ") +
           names.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last +
           QStringLiteral(
               ", soweit sie das Spiel enthalten. Bei mehreren fragt das Programm; ohne Fund nimmt es "
               "~/.wine.");
}

const QString kQtOptionsText = QStringLiteral(
    "Dazu versteht das Programm die Optionen jedes Qt-Programms, etwa -style NAME, -platform NAME, "
    "-stylesheet DATEI, -reverse und -qwindowgeometry GEOMETRIE.");

QString OptionSpelling(const OptionRow& o) {
    QStringList names;
    // A one-letter name gets one dash, a longer one two: h and help become "-h, --help", and
    // prefix with its value becomes "--prefix ORDNER".
    for (const QString& n : o.Names)
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString text = names.join(QStringLiteral(", "));
    if (!o.Value.isEmpty()) text += u' ' + o.Value;
    return text;
}

// Qt's own options, which the application object takes from the command line itself.
struct QtOption {
    const char* Name;
    bool TakesValue;
};
// A Qt option absent from this table is refused as unknown. If TakesValue is wrongly false, the
// value after the option stays behind and is refused as an unexpected argument.
const QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true},     {"style", true},
    {"stylesheet", true},      {"session", true},
    {"display", true},         {"name", true},
    {"title", true},           {"geometry", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
    {"testability", false},    {"visual", true},
};

// The German text of a parse error.
QString GermanParseError(const QCommandLineParser& parser) {
    // The parser lists unknown options by name, so this case needs no reading of its error text;
    // only the first is reported.
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("Unbekannte Option '%1'.").arg(parser.unknownOptionNames().first());
    // Other errors exist only as Qt's sentence, so the option is cut from between its first two
    // quotes. This relies on the English wording, which holds because RunApplication parses before
    // it installs the German Qt texts. Unrecognised wording ends in the general message.
    const QString english = parser.errorText();
    const qsizetype quote = english.indexOf(u'\'');
    const QString name = quote < 0 ? QString() : english.mid(quote + 1).section(u'\'', 0, 0);
    if (english.startsWith(QStringLiteral("Missing value")))
        return QStringLiteral("Fehlender Wert nach '%1'.").arg(name);
    if (english.startsWith(QStringLiteral("Unexpected value")))
        return QStringLiteral("Unerwarteter Wert nach '%1'.").arg(name);
    return QStringLiteral("Falscher Aufruf.");
}

// Backslashes go first: in the other order, the backslash put before a hyphen would itself be
// turned into \e.
QString Roff(QString text) {
    return text.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
}

} // namespace

QString ProgramVersion() {
    return QStringLiteral(QV_VERSION);
}

// Rows of --list-prefixes are split by tabs and line ends, so a path containing either must not
// break its row.
QString EscapeListField(const QString& field) {
    return ReadableFileName(field, true);
}

QStringList WithoutQtOptions(const QStringList& arguments) {
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Index 0 is the program's name and stays, as QCommandLineParser skips the first entry.
        // The lambda captures i by reference and can thereby step over a value: "prog -style
        // fusion --verbose" leaves "prog --verbose".
        const bool qt = i > 0 && arg.startsWith(u'-') && [&] {
            // One or two dashes count alike and anything from the equals sign on is cut, so
            // "--style=fusion" is looked up as "style".
            const QString name =
                (arg.startsWith(QStringLiteral("--")) ? arg.mid(2) : arg.mid(1)).section(u'=', 0, 0);
            for (const QtOption& o : kQtOptions) {
                if (name != QLatin1String(o.Name)) continue;
                // The next argument is dropped whatever it looks like. When the option is the last
                // argument, i passes the end and the loop just stops.
                if (o.TakesValue && !arg.contains(u'=')) ++i; // the value follows
                return true;
            }
            return false;
        }();
        if (!qt) rest << arg;
    }
    return rest;
}

// After a parse error or a stray argument the other fields keep their defaults, so a caller must
// look at Error first.
CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // By default Qt would read -verbose as a row of one-letter options starting with -v; this mode
    // makes it the same as --verbose.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow& o : Options())
        parser.addOption(QCommandLineOption(o.Names, o.Text, o.Value));
    CommandLine result;
    if (!parser.parse(WithoutQtOptions(arguments))) {
        result.Error = GermanParseError(parser);
        return result;
    }
    // A folder given without --prefix is refused, not silently ignored.
    if (!parser.positionalArguments().isEmpty()) {
        result.Error = QStringLiteral("Unerwartetes Argument: ") + parser.positionalArguments().first();
        return result;
    }
    result.Help = parser.isSet(QStringLiteral("help"));
    result.Version = parser.isSet(QStringLiteral("version"));
    result.ListPrefixes = parser.isSet(QStringLiteral("list-prefixes"));
    result.Verbose = parser.isSet(QStringLiteral("verbose"));
    result.Prefix = parser.value(QStringLiteral("prefix"));
    // "--prefix=" parses without error but yields an empty value, which RunApplication would take
    // as no prefix given and fall back to WINEPREFIX or the search.
    if (parser.isSet(QStringLiteral("prefix")) && result.Prefix.isEmpty())
        result.Error = QStringLiteral("--prefix braucht einen Ordner.");
    return result;
}

QString HelpText() {
    QString text = QStringLiteral("Aufruf: quelvaris-config [Optionen]\n\n") + kSummary +
                   QStringLiteral("\n\n") + OrderText() + QStringLiteral("\n\nOptionen:\n");
    // Both texts go in through one arg() call, so a percent sign and digit inside the first are
    // not filled with the second.
    for (const OptionRow& o : Options())
        text += QStringLiteral("  %1\n      %2\n").arg(OptionSpelling(o), o.Text);
    return text + u'\n' + kQtOptionsText + u'\n';
}

// Works on its own copy of the template; text without the markers comes back unchanged. Products
// A, B and C give "A, B and C" for one marker and "A, B und C" for the other, with HTML characters
// escaped for the markup around them.
QString MetaInfo(QString templateText) {
    QStringList names = LauncherProducts();
    const QString last = names.takeLast();
    const QString list = names.join(QStringLiteral(", ")).toHtmlEscaped();
    return templateText
        .replace(QStringLiteral("@LAUNCHERS_EN@"), list + QStringLiteral(" and ") + last.toHtmlEscaped())
        .replace(QStringLiteral("@LAUNCHERS_DE@"), list + QStringLiteral(" und ") + last.toHtmlEscaped());
}

// The fixed strings already carry their roff escapes, while texts shared with the help or taken
// from tables pass through Roff() exactly once. A second pass would turn \- into \e\- and print a
// stray backslash.
QString ManPage() {
    QString page = QStringLiteral(".TH QUELVARIS-CONFIG 1 \"\" \"quelvaris-config %1\" \"Spiele\"\n")
                       .arg(ProgramVersion());
    page += QStringLiteral(".SH NAME\nquelvaris\\-config \\- ") + Roff(kSummary) + u'\n';
    page += QStringLiteral(".SH ÜBERSICHT\n.B quelvaris\\-config\n[\\fIOptionen\\fR]\n");
    page += QStringLiteral(".SH BESCHREIBUNG\n") + Roff(OrderText()) + u'\n';
    page += QStringLiteral(".SH OPTIONEN\n");
    for (const OptionRow& o : Options())
        page += QStringLiteral(".TP\n.B %1\n%2\n").arg(Roff(OptionSpelling(o)), Roff(o.Text));
    page += QStringLiteral(".PP\n") + Roff(kQtOptionsText) + u'\n';
    page +=
        QStringLiteral(".SH TASTEN\nDie Bildschaltflächen des Fensters erreicht man auch ohne Maus, "
                       "von überall im Fenster; die Taste einer Seite wirkt, solange die Seite offen ist:\n");
    // The rows come from the window's own key table, so a changed shortcut reaches the page
    // without an edit here. Keys is decoded as Latin-1 and Action as UTF-8.
    for (const PictureButtonKey& key : PictureButtonKeys())
        page += QStringLiteral(".TP\n.B %1\n%2\n")
                    .arg(Roff(QString::fromLatin1(key.Keys)), Roff(QString::fromUtf8(key.Action)));
    page += QStringLiteral(".SH UMGEBUNG\n.TP\n.B WINEPREFIX\nDas Wine\\-Präfix, wenn \\-\\-prefix fehlt.\n"
                           ".TP\n.B QT_LOGGING_RULES\nMit quelvaris.*.info=true wie \\-\\-verbose.\n"
                           ".TP\n.B XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME\nErsetzen ~/.cache, "
                           "~/.config und ~/.local/state bei den Dateien unten.\n");
    // These paths are plain text, not derived from the code that opens the files, so moving a file
    // means changing them here too.
    page += QStringLiteral(
        ".SH DATEIEN\n.TP\n.I ~/.cache/quelvaris\\-config/prefixes\n"
        "Was die system.reg jedes Präfixes beim letzten Start enthielt; ein späterer Start liest nur die "
        "Hives, die sich seitdem geändert haben. Die Datei darf jederzeit gelöscht werden.\n"
        ".TP\n.I ~/.config/quelvaris\\-config/quelvaris\\-config.conf\n"
        "Das zuletzt gewählte Präfix, wenn mehrere das Spiel enthalten.\n"
        ".TP\n.I ~/.local/state/quelvaris\\-config\n"
        "Die Notizen eines laufenden Speicherns; ein unterbrochenes wird beim nächsten Start zu Ende "
        "geführt.\n");
    return page;
}
