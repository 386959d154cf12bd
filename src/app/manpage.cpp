// Prints the manual page of quelvaris-config, or with --metainfo TEMPLATE its AppStream
// metainfo (build steps of the package).
#include "app/commandline.h"

#include <QFile>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--metainfo") == 0) {
        QFile in(QFile::decodeName(argv[2]));
        if (!in.open(QIODevice::ReadOnly)) return 1;
        std::fputs(MetaInfo(QString::fromUtf8(in.readAll())).toUtf8().constData(), stdout);
        return 0;
    }
    std::fputs(ManPage().toUtf8().constData(), stdout);
    return 0;
}
