#pragma once
// Lets tests answer message boxes instead of a user: while recording, every box is kept
// with its caption, text and style and answered from the queue (OK, or No for a question,
// when the queue is empty).
#include <QList>
#include <QString>

struct ShownBox {
    QString Caption;
    QString Text;
    quint16 Style = 0;
};

namespace MsgBoxSeam {
void StartRecording();
void StopRecording();
void QueueAnswer(int button);
QList<ShownBox> TakeBoxes();
} // namespace MsgBoxSeam
