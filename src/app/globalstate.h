#pragma once
// The program's global state: cleared and given its defaults before the window exists,
// released after it is gone.
void InitGlobalState();
void ReleaseGlobalState();
