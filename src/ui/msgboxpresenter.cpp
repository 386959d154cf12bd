/*
 * Turns a message request with a numeric style into a modal Qt box and returns the button chosen.
 * InstallMsgBoxPresenter hands ShowBox to the tools code, so it has to run before a message is to
 * appear this way.
 */
#include "ui/msgboxpresenter.h"

#include "tools/tools.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

int ShowBox(const QString& caption, const QString& text, quint16 style) {
    QString shown = text;
    // The pairs go first; otherwise "\r\n" would become two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(shown);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The style is read digit by digit: 0x134 gives the warning icon from 0x30, Ja and Nein from
    // 4, and Nein as the default from 0x100.
    switch (style & 0xF0) {
    case 0x10:
        box.setIcon(QMessageBox::Critical);
        break;
    case 0x20:
        box.setIcon(QMessageBox::Question);
        break;
    case 0x30:
        box.setIcon(QMessageBox::Warning);
        break;
    case 0x40:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    if ((style & 0x0F) == 4) {
        QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
        box.setDefaultButton((style & 0xF00) == 0x100 ? no : yes);
        // Closing the box or pressing Escape counts as Nein.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IdYes : IdNo;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return IdOk;
}

} // namespace

void InstallMsgBoxPresenter() {
    SetMsgBoxPresenter(ShowBox);
}
