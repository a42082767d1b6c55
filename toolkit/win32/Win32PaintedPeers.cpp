#include "toolkit/win32/Win32PaintedPeers.h"

#include "toolkit/Bevel.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Panel.h"
#include "toolkit/win32/Win32Backend.h"
#include "toolkit/win32/Win32Paint.h"

namespace horavell {

Win32PaintedPeer::Win32PaintedPeer(Win32Backend& backend, Control& control, HWND parent)
    : Win32Peer(backend, control) {
    create({Win32Backend::ControlClass, control.Caption(), ChildStyle, 0, parent});
}

Win32PanelPeer::Win32PanelPeer(Win32Backend& backend, Panel& panel, HWND parent)
    : Win32PaintedPeer(backend, panel, parent), m_panel(panel) {}

void Win32PanelPeer::paint(HDC dc, const RECT& client) {
    drawPanel(dc, client, m_panel, m_backend.scaled(m_panel.BevelWidth()), nativeFont());
}

Win32BevelPeer::Win32BevelPeer(Win32Backend& backend, Bevel& bevel, HWND parent)
    : Win32PaintedPeer(backend, bevel, parent), m_bevel(bevel) {}

void Win32BevelPeer::paint(HDC dc, const RECT& client) {
    drawBevel(dc, client, m_bevel);
}

Win32GroupBoxPeer::Win32GroupBoxPeer(Win32Backend& backend, GroupBox& box, HWND parent)
    : Win32PaintedPeer(backend, box, parent), m_box(box) {}

void Win32GroupBoxPeer::paint(HDC dc, const RECT& client) {
    drawGroupBox(dc, client, m_box, nativeFont());
}

Win32ImagePeer::Win32ImagePeer(Win32Backend& backend, Image& image, HWND parent)
    : Win32PaintedPeer(backend, image, parent), m_image(image) {}

void Win32ImagePeer::paint(HDC dc, const RECT& client) {
    FillRect(dc, &client, backgroundBrush());
    const Bitmap& picture = m_image.Picture();
    RECT target = client;
    if (!m_image.Stretch())
        target = {0, 0, m_backend.scaled(picture.width), m_backend.scaled(picture.height)};
    drawBitmap(dc, picture, 0, picture.width, target);
}

} // namespace horavell
