#include "toolkit/win32/Win32PaintedPeers.h"

#include "toolkit/Bevel.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Panel.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32Paint.h"

namespace horavell {

template <class Kind>
Win32PaintedPeer<Kind>::Win32PaintedPeer(Win32Backend& backend, Kind& control, HWND parent)
    : Win32Peer(backend, control), m_kind(control) {
    create({Win32Backend::ControlClass, control.Caption(), ChildStyle, 0, parent});
}

template <>
void Win32PaintedPeer<Panel>::paint(HDC dc, const RECT& client) {
    drawPanel(dc, client, m_kind, m_backend.scaled(m_kind.BevelWidth()), nativeFont());
}

template <>
void Win32PaintedPeer<Bevel>::paint(HDC dc, const RECT& client) {
    drawBevel(dc, client, m_kind);
}

template <>
void Win32PaintedPeer<GroupBox>::paint(HDC dc, const RECT& client) {
    drawGroupBox(dc, client, m_kind, nativeFont());
}

template <>
void Win32PaintedPeer<Image>::paint(HDC dc, const RECT& client) {
    FillRect(dc, &client, backgroundBrush());
    const Bitmap& picture = m_kind.Picture();
    RECT target = client;
    if (!m_kind.Stretch())
        target = {0, 0, m_backend.scaled(picture.width), m_backend.scaled(picture.height)};
    drawBitmap(dc, picture, 0, picture.width, target);
}

template class Win32PaintedPeer<Panel>;
template class Win32PaintedPeer<Bevel>;
template class Win32PaintedPeer<GroupBox>;
template class Win32PaintedPeer<Image>;

} // namespace horavell
