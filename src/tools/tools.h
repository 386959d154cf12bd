#pragma once
// Text and message utilities used by every part of the editor.
#include "winapi/cp1252.h" // TrimText

#include <QLocale>
#include <QString>
#include <functional>

// Message styles (icon and buttons, as the Windows message box takes them).
extern const quint16 MsgError;     // stop icon, OK
extern const quint16 MsgInfo;      // information icon, OK
extern const quint16 MsgYesNo;     // question icon, Yes and No
extern const quint16 MsgWarnYesNo; // warning icon, Yes and No, No the default

// Button results.
enum : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

// Registry root keys (32-bit handle values).
enum : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_PERFORMANCE_DATA = 0x80000004u,
    HKEY_CURRENT_CONFIG = 0x80000005u,
    HKEY_DYN_DATA = 0x80000006u,
};

// The application title; the caption of a box that is given none.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

int MsgBox(const QString& caption, const QString& text, quint16 style);
// The plain message dialog: no icon, one OK button, the application title as caption.
void ShowMessage(const QString& text);

// What an error number of the file system means, in German words for a box.
QString FileErrorText(int error);

QString RootKeyName(quint32 rootKey);
QString AddTrailingChar(const QString& text, QChar c);
QString IntToText(qint32 value);
QString FloatToText(int precision, int digits, double value);
// The same with the separators of the given locale instead of the user's.
QString FloatToText(int precision, int digits, double value, const QLocale& locale);
qint32 TextToInt(const QString& text);
QString IfThenText(bool condition, const QString& whenTrue, const QString& whenFalse);
qsizetype FindText(const QString& what, const QString& in);
QString ReplaceText(QString& text, const QString& oldText, const QString& newText);
QString SafeFormatDateTime(const QString& format, double dateTime);

// The general error report's text: a full stop is appended when the last character's code
// is greater than that of ".".
QString GeneralErrorText(const QString& message);
// Shows an error that left an event handler: stop icon, OK, the application title.
void ShowGeneralError(const QString& message);

// Whatever shows the boxes; the window layer installs the real one at start.
// style 0 stands for the plain message dialog.
using MsgBoxPresenter = std::function<int(const QString& caption, const QString& text, quint16 style)>;
void SetMsgBoxPresenter(MsgBoxPresenter presenter);
