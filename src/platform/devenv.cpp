/*
 * Tells whether a certain program is open on the X display by walking the window tree down from
 * the root and testing each window's class hint and, for one class, its title. The overload
 * without arguments opens a connection of its own, passes it to the other overload and closes it.
 * The walk runs under a swapped-in error handler, because a window can be destroyed between being
 * listed and being asked.
 */
#include "platform/devenv.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>

const QString kDevEnvProductTitle = QStringLiteral("IDE");

namespace {

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
} // windows may vanish while we look

QString WindowTitle(Display* dpy, Window w) {
    // True looks up existing atoms without creating them; where one is missing, the older name
    // property is read instead.
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", True);
    if (netName != None && utf8 != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // The length is in 32-bit units, so at most 4096 bytes of the title are fetched.
        if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            const QString title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
            XFree(data);
            if (!title.isEmpty()) return title;
        }
    }
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        const QString title = QString::fromLocal8Bit(name);
        XFree(name);
        return title;
    }
    return QString();
}

bool Matches(Display* dpy, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, w, &hint)) return false;
    const QString name = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "");
    const QString cls = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    auto is = [&](const char* c) { return name == QLatin1String(c) || cls == QLatin1String(c); };
    // These classes are enough by themselves, while the general one below also needs the exact
    // title.
    if (is("TAlignPalette") || is("TPropertyInspector") || is("TAppBuilder")) return true;
    return is("TApplication") && WindowTitle(dpy, w) == kDevEnvProductTitle;
}

// Top-level windows and, below window-manager frames, their client windows.
bool Search(Display* dpy, Window w, int depth) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = Matches(dpy, children[i]) || (depth > 1 && Search(dpy, children[i], depth - 1));
    if (children) XFree(children);
    return found;
}

} // namespace

bool IsDevEnvRunning(void* xlibDisplay) {
    Display* dpy = static_cast<Display*>(xlibDisplay);
    if (!dpy) return IsDevEnvRunning();
    XSync(dpy, False); // errors of earlier requests are not ours to swallow
    auto previous = XSetErrorHandler(IgnoreErrors);
    // Depth 3 reaches the root's children, grandchildren and great-grandchildren.
    const bool found = Search(dpy, DefaultRootWindow(dpy), 3);
    // Collects the errors of the walk's last requests while they are still ignored; later they
    // would reach the restored handler, and Xlib's default one ends the program.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return found;
}

bool IsDevEnvRunning() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const bool found = IsDevEnvRunning(dpy);
    XCloseDisplay(dpy);
    return found;
}
