/*
 * Small questions to the X server over the connection Qt already holds, ending in one that
 * combines them: whether the keyboard focus lies with no program's window. Each question sends a
 * request and waits for its reply, so each costs a round trip. A missing reply becomes an empty
 * answer (no atom, no word, false), and replies, which xcb allocates with malloc, are freed here
 * once their value is copied out.
 */
#include "toolkit/qt/QtX11.h"

#include <cstdlib>
#include <cstring>

#include <QGuiApplication>

namespace horavell {

xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Qt's offscreen platform may answer as X11 without a connection.
    return x11 ? x11->connection() : nullptr;
}

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists) {
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, onlyIfExists ? 1 : 0,
                                              static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr);
    if (!atom)
        return XCB_ATOM_NONE;
    const xcb_atom_t found = atom->atom;
    std::free(atom);
    return found;
}

} // namespace

xcb_atom_t x11Atom(xcb_connection_t* connection, const char* name) {
    return internAtom(connection, name, true);
}

xcb_atom_t x11MadeAtom(xcb_connection_t* connection, const char* name) {
    return internAtom(connection, name, false);
}

std::optional<std::uint32_t> firstWord(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type) {
    std::optional<std::uint32_t> found;
    // Offset 0 and length 1 count 32-bit units, so at most four bytes are fetched.
    const xcb_get_property_cookie_t asked =
        xcb_get_property(connection, 0, window, property, type, 0, 1);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, asked, nullptr)) {
        // If the property has another type, the server names that type and sends no value; if it
        // does not exist, the type is none. These checks keep the value from being read in either
        // case.
        if (reply->format == 32 && reply->type == type && xcb_get_property_value_length(reply) >= 4)
            found = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    return found;
}

bool keyboardWithNobody() {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!focus)
        return false;
    const xcb_window_t holder = focus->focus;
    std::free(focus);
    if (holder == XCB_WINDOW_NONE || holder == XCB_INPUT_FOCUS_POINTER_ROOT)
        return true;
    const xcb_atom_t check = x11Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
         screen.rem; xcb_screen_next(&screen)) {
        const xcb_window_t root = screen.data->root;
        // An empty optional equals no window id, so a root without the property does not match.
        if (holder == root || (check != XCB_ATOM_NONE &&
                               firstWord(connection, root, check, XCB_ATOM_WINDOW) == holder))
            return true;
    }
    return false;
}

} // namespace horavell
