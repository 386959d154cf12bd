#include "ui/ticklabels.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <climits>
#include <cmath>

int TickLabelShift(const QList<TickLabelExtents>& labels, qreal scale, int toTicks, int toFrame) {
    const double reserve = scale == std::floor(scale) ? 0 : 1;
    // How many device pixels each side has to spare after a shift of `s` logical pixels.
    auto spare = [&](int s) {
        double worst = 1e9;
        for (const TickLabelExtents& l : labels) {
            const double moved = s * scale;
            const double beforeText = l.TextStart + moved - l.TicksEnd - 1 - toTicks * scale - reserve;
            const double afterText = l.FrameStart - (l.TextEnd + moved) - 1 - toFrame * scale - reserve;
            worst = qMin(worst, qMin(beforeText, afterText));
        }
        return worst;
    };
    int best = 0;
    double bestSpare = spare(0);
    for (int step = 1; step <= 8 && bestSpare < 0; ++step)
        for (const int s : {-step, step})
            if (const double sp = spare(s); sp > bestSpare) {
                best = s;
                bestSpare = sp;
            }
    return best;
}

namespace {
// The first and last device-pixel column (alongX) or row that a widget paints, in its
// parent's device coordinates.
std::pair<int, int> PaintedSpan(QWidget* w, qreal scale, bool alongX) {
    QImage image((QSizeF(w->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int first = INT_MAX, last = INT_MIN;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) > 0) {
                const int at = alongX ? x : y;
                first = qMin(first, at);
                last = qMax(last, at);
            }
    }
    const int origin = int(std::lround((alongX ? w->x() : w->y()) * scale));
    return {first + origin, last + origin};
}
} // namespace

void PlaceTickLabels(QSlider* slider, const QList<QLabel*>& labels, QFrame* panel, int toTicks, int toFrame) {
    const qreal scale = slider->devicePixelRatioF();
    const bool beside = slider->orientation() == Qt::Vertical;
    const int ticksEnd = PaintedSpan(slider, scale, beside).second;
    const int frameStart =
        int(std::lround(((beside ? panel->width() : panel->height()) - panel->frameWidth()) * scale));
    QList<TickLabelExtents> extents;
    for (QLabel* l : labels) {
        const auto [start, end] = PaintedSpan(l, scale, beside);
        extents.append({ticksEnd, start, end, frameStart});
    }
    const int shift = TickLabelShift(extents, scale, toTicks, toFrame);
    for (QLabel* l : labels)
        l->move(l->pos() + (beside ? QPoint(shift, 0) : QPoint(0, shift)));
}
