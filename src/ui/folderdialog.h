#pragma once
// The folder dialog: lets the user pick the game's folder.
#include <QObject>
#include <QString>
#include <optional>

class TFolderDialog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString Title;
    QString Directory; // host folder it opens at

    // The chosen host folder, or nothing when the dialog was cancelled.
    std::optional<QString> Execute(QWidget* parent);
};

// Lets tests answer the folder dialog instead of a user.
namespace FolderDialogSeam {
void StartRecording();
void StopRecording();
void QueueAnswer(const std::optional<QString>& hostFolder);
// Title and start folder of each dialog shown while recording.
QList<std::pair<QString, QString>> TakeShown();
} // namespace FolderDialogSeam
