#pragma once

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

} // namespace horavell
