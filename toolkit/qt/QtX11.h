#pragma once

#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

namespace horavell {

// The X server's connection of Qt's X11 platform; nullptr on another platform.
xcb_connection_t* x11Connection();
// The atom of `name`; none where the server knows no such atom.
xcb_atom_t x11Atom(xcb_connection_t* connection, const char* name);
// The atom of `name`, which the server makes if no client has named it yet (an X server on which
// no tray has run knows no tray selection); none only where the server does not answer.
xcb_atom_t x11MadeAtom(xcb_connection_t* connection, const char* name);
// The first 32-bit word of a window's property of that type; empty when it has none.
std::optional<std::uint32_t> firstWord(xcb_connection_t* connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type);

// The X server gives the keyboard to no program's window: to none, to the pointer's root, to a
// root window, or to the window manager's own window (_NET_SUPPORTING_WM_CHECK), where openbox
// puts it when it finds no window to give it to. false on a platform other than X11.
bool keyboardWithNobody();

} // namespace horavell
