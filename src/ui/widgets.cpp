#include "ui/widgets.h"

#include <QMouseEvent>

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
