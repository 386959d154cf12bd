/*
 * Adds to Qt's controls the input handling the window needs and loads Qt's German texts. The list
 * box tells the user's selections from the program's by a flag: its event handlers run the base
 * class inside ByUser, and the handler of currentRowChanged raises Click only while that flag is
 * set.
 */
#include "ui/widgets.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTranslator>

namespace {
class ReturnClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Keypad Enter carries the keypad modifier, so that one is ignored; Shift+Return, for
        // instance, is left to the button.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        button->click();
        return true;
    }
};
} // namespace

bool InstallQtGermanTexts() {
    static bool installed = false;
    // Set only after success: a failed load can be tried again, and a later call installs no
    // second translator.
    if (installed) return true;
    auto* german = new QTranslator(QCoreApplication::instance());
    if (!german->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete german;
        return false;
    }
    QCoreApplication::installTranslator(german);
    installed = true;
    return true;
}

// Reaches the buttons that exist at the time of the call, nested ones included, so call it once
// the window is built. The window owns the filter.
void ClickOnReturn(QWidget* window) {
    auto* filter = new ReturnClicks(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    return font;
}

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_byUser) return;
        m_changedByUser = true;
        if (row >= 0) emit Click();
    });
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    // Pressing another row raises Click through currentRowChanged and sets this flag, which
    // prevents a second one below. Pressing the current row changes nothing, so Click comes from
    // below.
    m_changedByUser = false;
    const bool onItem = itemAt(event->position().toPoint()) != nullptr;
    ByUser([&] { QListWidget::mousePressEvent(event); });
    // A click on the item that was already selected is a click too.
    if (onItem && !m_changedByUser && currentRow() >= 0) emit Click();
}

void TListBox::mouseMoveEvent(QMouseEvent* event) {
    ByUser([&] { QListWidget::mouseMoveEvent(event); });
}

void TListBox::keyPressEvent(QKeyEvent* event) {
    ByUser([&] { QListWidget::keyPressEvent(event); });
}

void TListBox::focusInEvent(QFocusEvent* event) {
    ByUser([&] { QListWidget::focusInEvent(event); });
}

void TTrackBar::PaintTickMarks(QPainter* painter) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Must follow initStyleOption, which resets the sub-controls.
    option.subControls = QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, painter, this);
}
