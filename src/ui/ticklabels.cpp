#include "ui/ticklabels.h"

#include "ui/widgets.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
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
// The first and last device-pixel column (alongX) or row with any paint on `image`, offset by
// `origin` logical pixels.
std::pair<int, int> PaintedSpan(const QImage& image, int origin, qreal scale, bool alongX) {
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
    const int offset = int(std::lround(origin * scale));
    return {first + offset, last + offset};
}

QImage Canvas(QWidget* w, qreal scale) {
    QImage image((QSizeF(w->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// What a widget paints, in its parent's device coordinates.
std::pair<int, int> PaintedSpan(QWidget* w, qreal scale, bool alongX) {
    QImage image = Canvas(w, scale);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return PaintedSpan(image, alongX ? w->x() : w->y(), scale, alongX);
}

// What a slider's tick marks paint, in its parent's device coordinates. (The groove and the
// handle lie on the near side of the ticks; painting them too would only cost time.)
std::pair<int, int> TickSpan(TTrackBar* slider, qreal scale, bool alongX) {
    QImage image = Canvas(slider, scale);
    {
        QPainter painter(&image);
        slider->PaintTickMarks(&painter);
    }
    return PaintedSpan(image, alongX ? slider->x() : slider->y(), scale, alongX);
}
} // namespace

void PlaceTickLabels(TTrackBar* slider, const QList<QLabel*>& labels, QFrame* panel, int toTicks,
                     int toFrame) {
    const qreal scale = slider->devicePixelRatioF();
    const bool beside = slider->orientation() == Qt::Vertical;
    const int ticksEnd = TickSpan(slider, scale, beside).second;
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
