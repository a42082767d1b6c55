#pragma once

#include <optional>

class QWidget;

namespace horavell {

// How a hidden top-level window asks the window manager to put it on the screen when it is
// next shown: as a normal window, or minimised (X11: the initial state of WM_HINTS, which a
// window manager reads when it maps a withdrawn window). Qt writes that hint only when its own
// idea of the window's state changes, and leaving the minimised state it maps the window first
// and writes the hint after; meanwhile the window manager's report that it withdrew a hidden
// window can set Qt's idea back to normal. A window once minimised and hidden could thus come
// back minimised when shown normal. Set just before showing, the hint is what the program asks
// for. Nothing happens on a platform other than X11.
void askToMapAs(QWidget& window, bool minimized);

// Whether the window manager holds the window minimised (X11: WM_STATE is Iconic); empty on a
// platform other than X11. Qt reports a window minimised from its own memory of the state as soon
// as the window manager changes any of the window's states, so a window that was minimised, then
// hidden and shown normal again, is reported minimised when a window manager (IceWM) writes its
// other states before WM_STATE on the way back.
std::optional<bool> heldMinimized(const QWidget& window);

} // namespace horavell
