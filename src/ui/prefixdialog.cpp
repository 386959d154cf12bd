/*
 * Lets the user pick one of the found game installations, or another folder, and hands the pick
 * back as one number: a row's index from 0 up, or a negative constant. ChoosePrefix has
 * FillPrefixList build the rows in the order of the finds, so that a row's index is also the index
 * into the list it was given. While recording is on, it opens no window: it notes what it would
 * have shown and takes its result from a queue. The recording state lives in file-wide variables
 * without a lock. StartRecording empties the queue, so answers have to be queued after it.
 */
#include "ui/prefixdialog.h"

#include "os/filename.h"
#include "ui/pictures.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
bool g_recording = false;
QList<std::optional<int>> g_answers;
QList<std::pair<QStringList, int>> g_shown;

// Joins the raw fields with tabs. The recorded row thus differs from the visible one: no note on
// write protection, no reason for a missing folder, no escaped bytes.
QString Row(const GamePrefix& p) {
    return p.Launcher + u'\t' + p.GameWinDir + u'\t' + p.GameHostDir + u'\t' + p.Prefix;
}
} // namespace

// Rows are appended to what the list already holds, so a second call on the same list would double
// them and break the match between row and index.
void FillPrefixList(QTreeWidget& list, const QList<GamePrefix>& found) {
    list.setColumnCount(4);
    list.setHeaderLabels({QStringLiteral("Programm"), QStringLiteral("Spielordner"),
                          QStringLiteral("Spielordner unter Linux"), QStringLiteral("Präfix")});
    for (const GamePrefix& p : found) {
        auto* item = new QTreeWidgetItem;
        // A game folder that no folder on Linux holds says why.
        const QString hostDir = p.GameHostDir.isEmpty() && !p.Why.isEmpty()
                                    ? QStringLiteral("(kein Ordner: %1)").arg(p.Why)
                                    : p.GameHostDir;
        const QString launcher =
            p.WriteProtected ? p.Launcher + QString::fromUtf8(" (schreibgeschützt)") : p.Launcher;
        // The order here must match the header labels above, since the position in the list is the
        // column.
        const QStringList texts{launcher, p.GameWinDir, hostDir, p.Prefix};
        for (int c = 0; c < texts.size(); ++c) {
            // Names as the file system gives them, readable; the whole text also as a tooltip,
            // for a column too narrow for it.
            const QString text = ReadableFileName(texts[c]);
            item->setText(c, text);
            item->setToolTip(c, text);
        }
        list.addTopLevelItem(item);
    }
    // Wide enough for their contents at first; the player can widen or narrow each.
    for (int c = 0; c < list.columnCount(); ++c)
        list.resizeColumnToContents(c);
    list.header()->setSectionResizeMode(QHeaderView::Interactive);
    list.header()->setStretchLastSection(true);
}

std::optional<int> ChoosePrefix(const QList<GamePrefix>& found, int preselected, QWidget* parent) {
    if (g_recording) {
        QStringList rows;
        for (const GamePrefix& p : found)
            rows << Row(p);
        // Noted before the answer is taken, with `preselected` as passed in, not yet limited to
        // the rows there are.
        g_shown.append({rows, preselected});
        // Answers go out in the order they were queued; an empty queue counts as a cancelled
        // dialog.
        return g_answers.isEmpty() ? std::nullopt : g_answers.takeFirst();
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Quelvaris-Config – Spiel auswählen"));
    dialog.setWindowIcon(FullAppIcon());
    // The layout hands the widgets added to it to the dialog, which lives on the stack and deletes
    // them when this function returns.
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(
        found.isEmpty() ? QString::fromUtf8("Quelvaris wurde in keinem Wine-Präfix der bekannten Programme "
                                            "gefunden. Wählen Sie den Ordner des Präfixes, in dem es "
                                            "installiert ist, oder öffnen Sie ~/.wine.")
                        : QString::fromUtf8("Quelvaris ist in mehreren Wine-Präfixen installiert. "
                                            "Welche Installation soll bearbeitet werden?"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QTreeWidget;
    list->setObjectName(QStringLiteral("prefixList"));
    list->setRootIsDecorated(false);
    FillPrefixList(*list, found);
    // A preselected row out of range is pulled to the nearest one: of three finds, 7 selects row 2
    // and -1 selects row 0.
    list->setCurrentItem(list->topLevelItem(qBound(0, preselected, int(found.size()) - 1)));
    list->setVisible(!found.isEmpty());
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox;
    int answer = kOpenDefaultPrefix;
    // The click handler stores the answer before it closes the dialog, because the dialog's own
    // result only tells accepted from rejected. `result` is captured by value, as the parameter is
    // gone by the time of the click.
    auto addButton = [&](const QString& caption, int result) {
        QPushButton* button = buttons->addButton(caption, QDialogButtonBox::AcceptRole);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&answer, &dialog, result] {
            answer = result;
            dialog.accept();
        });
        return button;
    };
    // 0 stands for "the selected row" here and is turned into the real index once the dialog has
    // closed.
    if (!found.isEmpty()) addButton(QString::fromUtf8("Öffnen"), 0)->setDefault(true);
    addButton(QString::fromUtf8("Anderen Ordner wählen…"), kPickOtherFolder)->setDefault(found.isEmpty());
    if (found.isEmpty()) addButton(QStringLiteral("~/.wine öffnen"), kOpenDefaultPrefix);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, [&answer, &dialog] {
        answer = 0;
        dialog.accept();
    });
    // Wide enough for the longest paths, as far as the screen allows.
    int width = 60;
    // Each column counts with its widest text, header included, plus 16 pixels: texts of 40, 130
    // and 90 pixels make it 146.
    const QFontMetrics metrics(list->font());
    for (int c = 0; c < list->columnCount(); ++c) {
        int column = metrics.horizontalAdvance(list->headerItem()->text(c));
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            column = qMax(column, metrics.horizontalAdvance(list->topLevelItem(r)->text(c)));
        width += column + 16;
    }
    // 24 pixels a row on top of 120 for the rest: three finds give 192.
    int height = 120 + 24 * int(found.size());
    // Never larger than the screen: the list scrolls instead.
    if (const QScreen* screen = dialog.screen()) {
        // At most nine tenths of the usable screen: 1728 of 1920 pixels.
        width = qMin(width, screen->availableGeometry().width() * 9 / 10);
        height = qMin(height, screen->availableGeometry().height() * 9 / 10);
    }
    dialog.resize(width, height);
    // The cancel button, Escape and closing the window all end here.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The negative constants go out unchanged; only 0 still needs the row looked up.
    if (answer != 0) return answer;
    if (!list->currentItem()) return std::nullopt;
    return list->indexOfTopLevelItem(list->currentItem());
}

namespace PrefixChooserSeam {
// Starts from nothing, so that answers and rows left over from an earlier recording cannot leak
// into this one.
void StartRecording() {
    g_recording = true;
    g_answers.clear();
    g_shown.clear();
}
// Keeps the noted rows, so TakeShown still returns them afterwards.
void StopRecording() {
    g_recording = false;
}
void QueueAnswer(std::optional<int> choice) {
    g_answers.append(choice);
}
QList<std::pair<QStringList, int>> TakeShown() {
    QList<std::pair<QStringList, int>> shown;
    // The swap leaves the log empty: the next call returns only dialogs noted after this one.
    shown.swap(g_shown);
    return shown;
}
} // namespace PrefixChooserSeam
