#pragma once
#include <QByteArray>
#include <QString>

// True when a top-level window of the development environment is open on the X display:
// class "TApplication" titled with its product name, or any window of class
// "TAlignPalette", "TPropertyInspector" or "TAppBuilder", on the X display of that name.
// False without an X display (an empty name, or none answers).
bool IsDevEnvRunning(const QByteArray& display);
// The same over an open XCB connection (the program's own), which saves connecting anew.
bool IsDevEnvRunning(void* xcbConnection); // false without one

// The title the first look-up searches for.
extern const QString kDevEnvProductTitle;
