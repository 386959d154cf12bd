#pragma once
#include <QIcon>
#include <QImage>

class QPainter;

// The window's four pictures, drawn by the program itself.
QIcon FolderIcon();  // open yellow folder
QIcon SmileyIcon();  // yellow smiling face, 32 x 32
QIcon HelpIcon();    // red question mark on a yellow disc, grey when disabled
QIcon PadlockIcon(); // open padlock with a yellow spark, grey when disabled

// The program's icon, a settings sheet with two sliders and a yellow gear on a 48-unit grid:
// the one drawing from which the window's icon and the installed icons are made.
void PaintAppIcon(QPainter& p, int size);
QImage AppIconImage(int size);
// The sizes the window offers and the package installs.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The program's icon in the sizes up to 32 px: what the window needs when it is first shown
// (title bar and task list); the larger ones cost time at the start.
QIcon AppIcon();
// Draws the window's pictures and AppIcon's where it is called: on the start-up thread while
// the window is built, once the application object exists (a painter takes its default font).
// The first of the functions above takes them from there, waiting for them if they are being
// drawn; without this call, it draws them itself.
void DrawWindowPictures();
// The program's icon in all sizes, for the prefix chooser; drawing the large ones costs
// several milliseconds.
QIcon FullAppIcon();
// The sizes a window manager takes from a window (title bar, task list, switcher), up to
// 64 px: what the window gets once it is loaded. The larger ones would only take memory
// in the window's icon property; desktops show the installed icons at those sizes.
QIcon WindowAppIcon();
// The icon theme's icon of the program, when the theme in use has one of its own; null when
// only hicolor has it, where the package installs the program's own drawing (the window
// keeps that, exact at every size, instead of a theme's rendering of the SVG). It looks
// through two folder levels of the theme: called only once the window is loaded.
QIcon ThemeAppIcon();
