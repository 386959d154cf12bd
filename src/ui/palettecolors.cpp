/*
 * Measures how well two colours can be told apart and shifts a colour until it is readable.
 * Everything rests on Luminance: ContrastRatio compares two of them, and ReadableColor steps the
 * lightness until that ratio is high enough.
 */
#include "ui/palettecolors.h"

#include <cmath>

namespace {
double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double x = Luminance(a), y = Luminance(b);
    // Lighter over darker, so the order of the arguments does not matter.
    return (qMax(x, y) + 0.05) / (qMin(x, y) + 0.05);
}

bool IsDarkBackground(const QColor& background, const QColor& text) {
    return Luminance(background) < Luminance(text);
}

QColor ReadableColor(const QColor& wanted, const QColor& background, double minimum) {
    if (ContrastRatio(wanted, background) >= minimum) return wanted;
    const QColor hsl = wanted.toHsl();
    const bool lighter = Luminance(background) < 0.18; // beyond it, black stands out more than white
    const int hue = hsl.hslHue(), saturation = hsl.hslSaturation();
    int lightness = hsl.lightness();
    QColor shade = wanted;
    // Ends at the latest when lightness leaves 0 to 255. The shade is then white or black, even if
    // that still misses the minimum.
    while (ContrastRatio(shade, background) < minimum && lightness >= 0 && lightness <= 255) {
        lightness += lighter ? 1 : -1;
        shade = QColor::fromHsl(hue, saturation, qBound(0, lightness, 255));
    }
    return shade;
}
