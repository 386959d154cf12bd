#pragma once
#include <QIcon>

// The window's four pictures, drawn by the program itself.
QIcon FolderIcon();  // open yellow folder
QIcon SmileyIcon();  // yellow smiling face, 32 x 32
QIcon HelpIcon();    // red question mark on a yellow disc, grey when disabled
QIcon PadlockIcon(); // open padlock with a yellow spark, grey when disabled

// The program's icon as the program draws it (the installed icon is the same drawing).
QIcon AppIcon();
// The icon theme's icon of the program, when the theme has one. It searches every folder
// of the theme: called only once the window is loaded.
QIcon ThemeAppIcon();
