/*
 * Paints the program's icon and the window's small pictures in code and wraps them as icons.
 * Painting yields QImage, which works in any thread; the conversion to QPixmap and QIcon belongs
 * in the GUI thread. Pictures() holds the window's set, painted once, and DrawWindowPictures can
 * trigger that early so that the icon functions only convert. The program's icon comes from one
 * drawing, PaintAppIcon, scaled to each size.
 */
#include "ui/pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <tuple>

namespace {

QImage Canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is painted over it.
    image.fill(Qt::transparent);
    return image;
}

QColor Shade(const QColor& c, bool grey) {
    if (!grey) return c;
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

} // namespace

void PaintAppIcon(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 48 by 48 grid; a size of 24 halves them. The scale and the
    // last pen and brush remain set on the caller's painter.
    p.scale(size / 48.0, size / 48.0);
    p.setPen(QPen(QColor(0x6b, 0x5a, 0x2e), 2));
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    p.drawRoundedRect(QRectF(5, 4, 32, 40), 3, 3);
    const QColor rail(0x8a, 0x8a, 0x8a), knob(0x3b, 0x6d, 0xb3);
    // Each entry is the rail's height, its right end and the knob's position; a negative position
    // means no knob. The third rail stops at 22 because the gear reaches left to 34 - 11 = 23.
    for (const auto& [y, right, x] : {std::tuple{14.0, 31.0, 17.0}, {24.0, 31.0, 26.0}, {34.0, 22.0, -1.0}}) {
        p.setPen(QPen(rail, 2));
        p.drawLine(QPointF(11, y), QPointF(right, y));
        if (x < 0) continue;
        p.setPen(Qt::NoPen);
        p.setBrush(knob);
        p.drawEllipse(QPointF(x, y), 3.5, 3.5);
    }
    // The gear: eight teeth around a ring, a hole in the middle.
    QPainterPath gear;
    const QPointF c(34, 34);
    for (int i = 0; i < 32; ++i) {
        const double a = i * M_PI / 16 - M_PI / 32;
        // Four points make one tooth, two at radius 11 and two at radius 8, so 32 points give
        // eight teeth.
        const double r = (i % 4 == 1 || i % 4 == 2) ? 11.0 : 8.0;
        const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x00), 1.2));
    p.setBrush(QColor(0xf2, 0xc1, 0x2e));
    p.drawPath(gear);
    // The hole is not cut out but painted in the colour of the sheet behind it.
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    p.drawEllipse(c, 3.5, 3.5);
}

QImage AppIconImage(int size) {
    QImage image = Canvas(size);
    QPainter p(&image);
    PaintAppIcon(p, size);
    return image;
}

namespace {

QImage Folder() {
    QImage image = Canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(230, 180, 40));
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(255, 222, 90));
    p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
    return image;
}

QImage Smiley() {
    QImage image = Canvas(32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 0), 1.5));
    p.setBrush(QColor(255, 215, 0));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10, 10, 3.5, 5));
    p.drawEllipse(QRectF(18.5, 10, 3.5, 5));
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, and a negative span runs clockwise: from -20 to
    // -160 degrees through the bottom, which makes the smile.
    p.drawArc(QRectF(9, 9, 14, 14), -20 * 16, -140 * 16);
    return image;
}

QImage Help(bool grey) {
    QImage image = Canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Shade(QColor(170, 130, 0), grey), 1));
    p.setBrush(Shade(QColor(255, 220, 40), grey));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    // The question mark drawn, not set in a bold font: loading a second face of the font
    // at start costs more than the rest of the window's pictures together.
    const QColor red = Shade(QColor(210, 0, 0), grey);
    p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(5.2, 6.0);
    hook.cubicTo(5.2, 3.0, 10.8, 2.6, 10.8, 5.8);
    hook.cubicTo(10.8, 7.8, 8.0, 8.0, 8.0, 10.2);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawEllipse(QPointF(8.0, 12.6), 1.3, 1.3);
    return image;
}

QImage Padlock(bool grey) {
    QImage image = Canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Open shackle, swung to the left.
    p.setPen(QPen(Shade(QColor(110, 110, 120), grey), 2));
    p.setBrush(Qt::NoBrush);
    // The upper half of the ellipse, starting at its right end (8.5, 5.5), where the straight leg
    // below joins it.
    p.drawArc(QRectF(1.5, 1.5, 7, 8), 0, 180 * 16);
    p.drawLine(QPointF(8.5, 5.5), QPointF(8.5, 8));
    // Body.
    p.setPen(QPen(Shade(QColor(120, 80, 0), grey), 1));
    p.setBrush(Shade(QColor(200, 150, 30), grey));
    p.drawRect(QRectF(5.5, 8.5, 9, 6.5));
    // Spark.
    p.setPen(Qt::NoPen);
    p.setBrush(Shade(QColor(255, 230, 0), grey));
    QPainterPath star;
    const QPointF c(12.5, 3.5);
    for (int i = 0; i < 8; ++i) {
        // Radii alternate between 3.5 and 1.2 every 45 degrees, which gives a star with four
        // points.
        const double r = (i % 2) ? 1.2 : 3.5;
        const double a = i * 3.14159265 / 4;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
    return image;
}

// The icon's pictures in the sizes up to `largest`. Painted like the window's pictures, so
// that no image plugin has to be loaded at start; the installed icons are made from the same
// drawing.
QList<QImage> AppIconImages(int largest) {
    QList<QImage> images;
    for (const int size : kAppIconSizes)
        if (size <= largest) images << AppIconImage(size);
    return images;
}

QIcon IconOf(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QIcon DrawnAppIcon(int largest) {
    return IconOf(AppIconImages(largest));
}

// What the window shows when it is first built: images, which a thread may paint.
struct WindowPictures {
    QList<QImage> AppIcon; // up to 32 px
    QImage Folder, Smiley, Help, HelpGrey, Padlock, PadlockGrey;
};

// Drawn once, by the first thread that asks; another that asks meanwhile waits for them.
const WindowPictures& Pictures() {
    // The values are matched to the members by position. Most are plain QImages, so a swapped pair
    // would compile and show the wrong picture.
    static const WindowPictures pictures{AppIconImages(32), Folder(),       Smiley(),     Help(false),
                                         Help(true),        Padlock(false), Padlock(true)};
    return pictures;
}

QIcon IconOf(const QImage& enabled, const QImage& disabled = QImage()) {
    QIcon icon(QPixmap::fromImage(enabled));
    // Without a picture of its own for the disabled state, Qt derives one from the enabled
    // picture.
    if (!disabled.isNull()) icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}
} // namespace

QIcon FolderIcon() {
    return IconOf(Pictures().Folder);
}

QIcon SmileyIcon() {
    return IconOf(Pictures().Smiley);
}

QIcon HelpIcon() {
    return IconOf(Pictures().Help, Pictures().HelpGrey);
}

QIcon PadlockIcon() {
    return IconOf(Pictures().Padlock, Pictures().PadlockGrey);
}

// Fills the cache without creating a pixmap, so it may run in a worker thread while the window is
// being built.
void DrawWindowPictures() {
    (void)Pictures();
}

QIcon AppIcon() {
    // Uses the cached images up to 32 px, so it costs no further painting. WindowAppIcon and
    // FullAppIcon paint their larger sizes themselves.
    static const QIcon icon = IconOf(Pictures().AppIcon);
    return icon;
}

QIcon WindowAppIcon() {
    return DrawnAppIcon(64);
}

QIcon FullAppIcon() {
    static const QIcon icon = DrawnAppIcon(256);
    return icon;
}

// Gives an icon only if the current theme has its own file for it, otherwise a null icon that the
// caller can test. QIcon::fromTheme alone would not tell, since it also searches the themes this
// one inherits from.
QIcon ThemeAppIcon() {
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QStringLiteral("hicolor")) return QIcon();
    // Themes keep their icons two levels down: 48x48/apps or apps/48.
    bool own = false;
    for (const QString& base : QIcon::themeSearchPaths()) {
        const QDir root(base + u'/' + theme);
        for (const QString& first : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir level(root.filePath(first));
            for (const QString& second : level.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                for (const char* ext : {".png", ".svg", ".svgz"})
                    own = own || QFileInfo::exists(level.filePath(second) +
                                                   QStringLiteral("/quelvaris-config") + QLatin1String(ext));
        }
    }
    return own ? QIcon::fromTheme(QStringLiteral("quelvaris-config")) : QIcon();
}
