#pragma once
// Where a slider's tick labels go, so that their text keeps off the tick marks and off the
// frame of the panel they stand on, at the screen's scale and under the current style.
#include <QList>

class QFrame;
class QLabel;
class TTrackBar;

// Extents along the axis across the ticks (x beside a vertical slider, y below a horizontal
// one), in device pixels: the last line the ticks paint, the first and last line the text
// paints with its label at its place, the first line of the panel's frame on the far side.
struct TickLabelExtents {
    int TicksEnd = 0;
    int TextStart = 0;
    int TextEnd = 0;
    int FrameStart = 0;
};

// The shift in logical pixels (positive away from the ticks) that leaves at least `toTicks`
// and `toFrame` logical pixels free on either side of every label's text at the scale
// `scale`; the smallest such shift, or the one that shares the shortfall most evenly when
// none does. At a fractional scale one device pixel more stays free on each side, for the
// rounding of positions.
int TickLabelShift(const QList<TickLabelExtents>& labels, qreal scale, int toTicks, int toFrame);

// Measures the slider's ticks and the labels' text as painted at the slider's device pixel
// ratio and moves the labels by TickLabelShift.
void PlaceTickLabels(TTrackBar* slider, const QList<QLabel*>& labels, QFrame* panel, int toTicks,
                     int toFrame);
