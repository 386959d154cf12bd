#pragma once
// Runs the program itself, through its own start-up, until its window's first load has run.
#include "app/application.h"

#include <QByteArray>

// A benchmark's child mode: when argv[1] is `mode`, the program runs with that argument
// taken out and `result` gets its exit code.
inline bool RunProgramMode(int& argc, char** argv, const char* mode, int& result) {
    if (argc < 2 || QByteArray(argv[1]) != mode) return false;
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    argv[argc] = nullptr;
    result = RunApplication(argc, argv, StartOptions{.QuitWhenLoaded = true});
    return true;
}
