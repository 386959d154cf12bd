#pragma once
#include <QString>

// True when a top-level window of the development environment is open on the X display:
// class "TApplication" titled with its product name, or any window of class
// "TAlignPalette", "TPropertyInspector" or "TAppBuilder". False without an X display.
bool IsDevEnvRunning();
// The same over an open XCB connection (the program's own), which saves connecting anew.
bool IsDevEnvRunning(void* xcbConnection);

// The title the first look-up searches for.
extern const QString kDevEnvProductTitle;
