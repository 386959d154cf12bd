#pragma once
// Runs the editor from program start to end; returns the process exit code.
int RunApplication(int& argc, char** argv);
