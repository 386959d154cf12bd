#pragma once
// How the window's controls are made: at their place, named as the window's code names them.
#include "ui/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

// Free pixels at least between a slider's tick marks and their labels (Fusion leaves three
// by design; the Windows style's longer ticks leave room for two before the frame), and
// between the labels' text and their panel's frame.
inline constexpr int kTickGap = 2;
inline constexpr int kFrameGap = 1;

template <class T> T* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
    T* c = new T(parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, h);
    return c;
}

// Labels and check boxes grow to their text, so that none is cut off.
void FitToText(QWidget* w);
// Runs `fit` once, when `page` is first shown: before it is first painted and on the screen it
// is shown on. Measuring text and rendering costs time at the start, where no page is shown
// before the load.
void OnFirstShow(QWidget* page, std::function<void()> fit);
QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text);
// Tooltips are given with "\r" as the line break.
QString Tip(QString text);
// A raised panel on the light page: a button-face plate, so that its light upper edge shows.
void RaisedPanel(QFrame* f);
void ReadOnlyField(QLineEdit* e);
TCheckBox* MakeCheck(QWidget* parent, const char* name, QRect place, const QString& text, const QString& tip);
