#pragma once
// Runs the editor from program start to end; returns the process exit code.
int RunApplication(int& argc, char** argv);

#include <future>

// Starts fontconfig's set-up (its configuration files and caches) on a thread of its own,
// so that it runs while the application object connects to the display instead of when
// the window's first text is measured. Call before the application object is made.
std::future<void> PrepareFonts();
