#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Canvas(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

QColor Shade(const QColor& c, bool grey) {
    if (!grey) return c;
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

QPixmap Folder() {
    QPixmap pm = Canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(230, 180, 40));
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(QColor(255, 222, 90));
    p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
    return pm;
}

QPixmap Smiley() {
    QPixmap pm = Canvas(32);
    QPainter p(&pm);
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
    p.drawArc(QRectF(9, 9, 14, 14), -20 * 16, -140 * 16);
    return pm;
}

QPixmap Help(bool grey) {
    QPixmap pm = Canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Shade(QColor(170, 130, 0), grey), 1));
    p.setBrush(Shade(QColor(255, 220, 40), grey));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Shade(QColor(210, 0, 0), grey));
    p.drawText(QRectF(0, 0, 16, 16.5), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

QPixmap Padlock(bool grey) {
    QPixmap pm = Canvas(16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Open shackle, swung to the left.
    p.setPen(QPen(Shade(QColor(110, 110, 120), grey), 2));
    p.setBrush(Qt::NoBrush);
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
        const double r = (i % 2) ? 1.2 : 3.5;
        const double a = i * 3.14159265 / 4;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
    return pm;
}

} // namespace

QIcon FolderIcon() {
    return QIcon(Folder());
}
QIcon SmileyIcon() {
    return QIcon(Smiley());
}

QIcon HelpIcon() {
    QIcon icon(Help(false));
    icon.addPixmap(Help(true), QIcon::Disabled);
    return icon;
}

QIcon PadlockIcon() {
    QIcon icon(Padlock(false));
    icon.addPixmap(Padlock(true), QIcon::Disabled);
    return icon;
}

QIcon AppIcon() {
    Q_INIT_RESOURCE(ui); // resources of a static library are registered by hand
    return QIcon::fromTheme(QStringLiteral("quelvaris-config"),
                            QIcon(QStringLiteral(":/icons/quelvaris-config.png")));
}
