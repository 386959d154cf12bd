/*
 * Asks for a folder with Qt's own dialog, or takes a test's queued answer while recording. Execute
 * blocks until the dialog closes; the recording state is shared by all TFolderDialog objects.
 */
#include "ui/folderdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>

namespace {
bool g_recording = false;
QList<std::optional<QString>> g_answers;
QList<std::pair<QString, QString>> g_shown;
} // namespace

// Drops earlier answers and records, so queue answers after this.
void FolderDialogSeam::StartRecording() {
    g_recording = true;
    g_answers.clear();
    g_shown.clear();
}
void FolderDialogSeam::StopRecording() {
    g_recording = false;
}
void FolderDialogSeam::QueueAnswer(const std::optional<QString>& hostFolder) {
    g_answers.append(hostFolder);
}
QList<std::pair<QString, QString>> FolderDialogSeam::TakeShown() {
    return std::exchange(g_shown, {});
}

std::optional<QString> TFolderDialog::Execute(QWidget* parent) {
    if (g_recording) {
        g_shown.append({Title, Directory});
        // An empty queue counts as a cancelled dialog, as does a queued nullopt.
        return g_answers.isEmpty() ? std::nullopt : g_answers.takeFirst();
    }
    QFileDialog dialog(parent, Title, Directory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The size, grip and position set below apply to Qt's own dialog, not to a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setSizeGripEnabled(true);
    dialog.resize(560, 420);
    // Without a parent it is centred on the primary screen.
    if (const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}
