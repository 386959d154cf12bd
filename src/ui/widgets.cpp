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
        m_changedByPress = true;
        if (row >= 0) emit Click();
    });
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    m_changedByPress = false;
    const bool onItem = itemAt(event->position().toPoint()) != nullptr;
    QListWidget::mousePressEvent(event);
    // A click on the item that was already selected is a click too.
    if (onItem && !m_changedByPress && currentRow() >= 0) emit Click();
}
