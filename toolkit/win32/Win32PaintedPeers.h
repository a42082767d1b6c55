#pragma once

#include "toolkit/win32/Win32Peer.h"

namespace horavell {

class Bevel;
class GroupBox;
class Image;
class Panel;

// The controls whose look the backend paints in a window of its own control class.
class Win32PaintedPeer : public Win32Peer {
protected:
    Win32PaintedPeer(Win32Backend& backend, Control& control, HWND parent);
};

// A panel: its bevels, its colour and its caption; the controls in it are child windows.
class Win32PanelPeer : public Win32PaintedPeer {
public:
    Win32PanelPeer(Win32Backend& backend, Panel& panel, HWND parent);

protected:
    void paint(HDC dc, const RECT& client) override;

private:
    Panel& m_panel;
};

// A bevel: a lowered or raised box or frame.
class Win32BevelPeer : public Win32PaintedPeer {
public:
    Win32BevelPeer(Win32Backend& backend, Bevel& bevel, HWND parent);

protected:
    void paint(HDC dc, const RECT& client) override;

private:
    Bevel& m_bevel;
};

// A group box: an etched frame with its title in the top edge.
class Win32GroupBoxPeer : public Win32PaintedPeer {
public:
    Win32GroupBoxPeer(Win32Backend& backend, GroupBox& box, HWND parent);

protected:
    void paint(HDC dc, const RECT& client) override;

private:
    GroupBox& m_box;
};

// A picture, at its own size or stretched to the box.
class Win32ImagePeer : public Win32PaintedPeer {
public:
    Win32ImagePeer(Win32Backend& backend, Image& image, HWND parent);

protected:
    void paint(HDC dc, const RECT& client) override;

private:
    Image& m_image;
};

} // namespace horavell
