#pragma once
#include <QIcon>

// The window's four pictures, drawn by the program itself.
QIcon FolderIcon();  // open yellow folder
QIcon SmileyIcon();  // yellow smiling face, 32 x 32
QIcon HelpIcon();    // red question mark on a yellow disc, grey when disabled
QIcon PadlockIcon(); // open padlock with a yellow spark, grey when disabled

// The program's icon: the installed theme's, else the one built into the program.
QIcon AppIcon();
