// Writes the demo installation: quelvaris-demo ORDNER [--if-missing]
#include "demoprefix.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

// Exits with 0 after writing, after help, or when --if-missing finds a prefix, with 1 for bad
// options or a failed write, and with 2 unless exactly one folder is named.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Legt eine Demo-Installation von Quelvaris in einem neuen Wine-Präfix ORDNER an."));
    parser.addOption(
        {QStringLiteral("if-missing"), QStringLiteral("Nichts tun, wenn ORDNER schon ein Präfix ist.")});
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Zeigt diese Hilfe.")});
    parser.addPositionalArgument(QStringLiteral("ORDNER"), QStringLiteral("Das Präfix, das entstehen soll."));
    // parse() only reports an error, where process() would print it and exit by itself, so the
    // exit codes stay decided here.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 1;
    }
    // Asked before the folder count, so that -h works without a folder.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.positionalArguments().size() != 1) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    const QString dir = parser.positionalArguments().first();
    // A system.reg in the folder is what counts as an existing prefix.
    if (parser.isSet(QStringLiteral("if-missing")) && QFileInfo::exists(dir + QStringLiteral("/system.reg")))
        return 0;
    if (!WriteDemoPrefix(dir)) {
        std::fprintf(stderr, "demo prefix could not be written to %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("demo prefix: %s\n", qPrintable(dir));
    return 0;
}
