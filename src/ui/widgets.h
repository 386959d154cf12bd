#pragma once
// Controls that behave as the editor's window needs them.
#include <QCheckBox>
#include <QFont>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>

// The window's font, 8 pt, for the application and the window alike.
QFont WindowFont();

// Loads Qt's own German texts, so that what Qt itself draws (the folder dialog's labels and
// buttons, a text field's context menu) is German like the rest; the program's own texts are
// not translated. False when the translation is not installed.
bool InstallQtGermanTexts();

// Return and keypad Enter click the focused push button of `window` (Space does already),
// as players know it from the game's platform.
void ClickOnReturn(QWidget* window);

// A check box whose third, grayed state only the program sets: a user's click checks an
// unchecked or grayed box and unchecks a checked one.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) { setTristate(true); }

protected:
    void nextCheckState() override {
        setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
};

// A list box with a click event: the user selected an item with the mouse or the keyboard
// (also the one already selected). Selections made by the program raise nothing.
class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Qt makes the first item current when the user tabs into a list without one.
    void focusInEvent(QFocusEvent* event) override;

private:
    // Runs the base class's handling of a user's input; a change of the current row during
    // it is the user's.
    template <class Handle> void ByUser(Handle handle) {
        const bool outer = m_byUser;
        m_byUser = true;
        handle();
        m_byUser = outer;
    }
    bool m_byUser = false;
    bool m_changedByUser = false;
};

// A slider whose tick marks can be painted on their own.
class TTrackBar : public QSlider {
public:
    using QSlider::QSlider;
    // Paints only the tick marks, as the slider paints them, on `painter` in the slider's coordinates.
    void PaintTickMarks(QPainter* painter) const;
};

// A flat picture button: its frame shows only while the mouse is over it.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr) : QToolButton(parent) {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
    }
};
