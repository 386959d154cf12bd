#pragma once
// Colours that stay readable on the desktop's palette, light or dark.
#include <QColor>

// The contrast of two colours, 1 to 21, by their relative luminance as WCAG 2 defines it.
double ContrastRatio(const QColor& a, const QColor& b);

// Whether a palette shows light text on a dark background.
bool IsDarkBackground(const QColor& background, const QColor& text);

// `wanted` when it stands out from `background` by at least `minimum`; otherwise the
// nearest shade of it (same hue and saturation, lighter on a dark background, darker on a
// light one) that does.
QColor ReadableColor(const QColor& wanted, const QColor& background, double minimum);
