// Writes the installed icons from the program's own drawing: OUTDIR/quelvaris-config.svg and
// OUTDIR/NxN/quelvaris-config.png for each size the window offers.
#include "ui/pictures.h"

#include <QDir>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: quelvaris-icons AUSGABEORDNER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (const int size : kAppIconSizes) {
        // Both places take the same number, so 48 gives OUTDIR/48x48. The first size that fails
        // ends the run, and sizes already written stay.
        const QString dir = out + QStringLiteral("/%1x%1").arg(size);
        if (!QDir().mkpath(dir) || !AppIconImage(size).save(dir + QStringLiteral("/quelvaris-config.png"))) {
            std::fprintf(stderr, "cannot write the %d px icon\n", size);
            return 1;
        }
    }
    QSvgGenerator svg;
    svg.setFileName(out + QStringLiteral("/quelvaris-config.svg"));
    // The view box matches the size passed to PaintAppIcon, so its scale is 1 and the SVG keeps
    // the drawing's own units.
    svg.setViewBox(QRect(0, 0, 48, 48));
    svg.setTitle(QStringLiteral("Quelvaris-Config"));
    QPainter p;
    if (!p.begin(&svg)) return 1;
    PaintAppIcon(p, 48);
    return p.end() ? 0 : 1;
}
