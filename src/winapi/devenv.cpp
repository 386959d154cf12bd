/*
 * Searches the window tree of an X display for windows whose class, or class and title, mark the
 * development environment. It first gathers the windows of three levels below the root, then reads
 * their classes, and asks for titles only where the class alone does not decide. Requests go out
 * in batches, and their cookies wait in vectors until the answers are taken in the same order. The
 * overload with a display name opens and closes a connection of its own; the other borrows the
 * caller's and leaves it open.
 */
#include "winapi/devenv.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

const QString kDevEnvProductTitle = QStringLiteral("IDE");

namespace {

// Every request of one level is sent before the first answer is awaited: three round trips
// for the whole search instead of several per window. Errors come back with the answers (a
// window may vanish while we look) and never reach the program's own event handling.
template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// Replies from xcb are malloc memory, hence free as the deleter. A failed request gives a null
// reply, which the callers test for.
template <typename Reply> Owned<Reply> Take(Reply* reply, xcb_generic_error_t* error) {
    std::free(error);
    return Owned<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    const auto reply = Take(xcb_intern_atom_reply(c, cookie, &error), error);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length counts units of four bytes, so at most 4096 bytes of the text arrive; the 0 after the
// connection keeps the property in place.
xcb_get_property_cookie_t AskText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    return xcb_get_property(c, 0, w, property, type, 0, 1024);
}

QByteArray TakeText(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    const auto reply = Take(xcb_get_property_reply(c, cookie, &error), error);
    // A window without the property answers with format 0, which ends up as an empty text like a
    // failed request.
    if (!reply || reply->format != 8) return QByteArray();
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

struct Candidate {
    xcb_window_t Window;
    xcb_get_property_cookie_t NetName, Name;
};

} // namespace

bool IsDevEnvRunning(void* xcbConnection) {
    auto* c = static_cast<xcb_connection_t*>(xcbConnection);
    if (!c) return false;
    if (xcb_connection_has_error(c)) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen) return false;
    // The 1 asks for the atom only if it exists already, so the search creates none on the server;
    // 12 is the length of the name.
    const auto netNameCookie = xcb_intern_atom(c, 1, 12, "_NET_WM_NAME");
    const auto utf8Cookie = xcb_intern_atom(c, 1, 11, "UTF8_STRING");

    // Top-level windows and, below window-manager frames, their client windows: three levels.
    std::vector<xcb_window_t> level{screen->root};
    std::vector<xcb_window_t> checked;
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const xcb_window_t w : level)
            trees.push_back(xcb_query_tree(c, w));
        // Cleared only once the requests for this level are out, then refilled with the children
        // for the next round.
        level.clear();
        for (const auto& cookie : trees) {
            xcb_generic_error_t* error = nullptr;
            const auto tree = Take(xcb_query_tree_reply(c, cookie, &error), error);
            // A window that has vanished is skipped; the children of the others still count.
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            level.insert(level.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        checked.insert(checked.end(), level.begin(), level.end());
    }

    std::vector<xcb_get_property_cookie_t> classes;
    // One cookie per window in the same order, so classes[i] belongs to checked[i] below.
    for (const xcb_window_t w : checked)
        classes.push_back(AskText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
    const xcb_atom_t netName = Atom(c, netNameCookie);
    const xcb_atom_t utf8 = Atom(c, utf8Cookie);
    bool found = false;
    std::vector<Candidate> applications;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        // WM_CLASS holds the instance name and the class name, each ended by a zero byte.
        const QList<QByteArray> parts = TakeText(c, classes[i]).split('\0');
        // value() gives an empty name where a part is missing, as for a window without a class.
        const QByteArray name = parts.value(0), cls = parts.value(1);
        auto is = [&](const char* s) { return name == s || cls == s; };
        // Leaving the loop instead would let unclaimed answers pile up in the connection, which
        // may be the program's own.
        if (found) continue; // the remaining answers are still collected
        if (is("TAlignPalette") || is("TPropertyInspector") || is("TAppBuilder"))
            found = true;
        else if (is("TApplication"))
            applications.push_back(
                {checked[i],
                 netName && utf8 ? AskText(c, checked[i], netName, utf8) : xcb_get_property_cookie_t{0},
                 AskText(c, checked[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING)});
    }
    for (const Candidate& app : applications) {
        QString title;
        // Sequence 0 marks a title request that was not sent because one of the atoms does not
        // exist.
        if (app.NetName.sequence) title = QString::fromUtf8(TakeText(c, app.NetName));
        // Fetched even when the first title suffices, since its answer has to be collected too.
        const QByteArray name = TakeText(c, app.Name);
        if (title.isEmpty()) title = QString::fromLocal8Bit(name);
        if (!found && title == kDevEnvProductTitle) found = true;
    }
    return found;
}

bool IsDevEnvRunning(const QByteArray& display) {
    if (display.isEmpty()) return false;
    // xcb_connect returns an object even when it fails: the overload called next checks it for
    // errors, and it has to be released by xcb_disconnect either way.
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const bool found = c && IsDevEnvRunning(c);
    xcb_disconnect(c);
    return found;
}
