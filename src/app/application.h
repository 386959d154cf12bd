#pragma once
// The editor from program start to end: the one start-up, used by main and by the
// start-up benchmarks alike.

struct StartOptions {
    // Ends the program as soon as the window's first load has run (for benchmarks).
    bool QuitWhenLoaded = false;
};

// Returns the process exit code.
int RunApplication(int& argc, char** argv, const StartOptions& options = {});
