// Writes the demo prefix: quelvaris-demo DIR [--if-missing]
#include "demoprefix.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: quelvaris-demo DIR [--if-missing]\n");
        return 2;
    }
    const QString dir = args[1];
    if (args.contains(QStringLiteral("--if-missing")) &&
        QFileInfo::exists(dir + QStringLiteral("/system.reg")))
        return 0;
    if (!WriteDemoPrefix(dir)) {
        std::fprintf(stderr, "demo prefix could not be written to %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("demo prefix: %s\n", qPrintable(dir));
    return 0;
}
