#pragma once

#include "toolkit/win32/Win32Peer.h"

namespace horavell {

class Bevel;
class GroupBox;
class Image;
class Panel;

// A control whose look the backend paints in a window of its own control class: one peer for
// each kind, each with the painting of its own kind (Win32PaintedPeers.cpp).
template <class Kind>
class Win32PaintedPeer final : public Win32Peer {
public:
    Win32PaintedPeer(Win32Backend& backend, Kind& control, HWND parent);

protected:
    void paint(HDC dc, const RECT& client) override;

private:
    Kind& m_kind;
};

// A panel: its bevels, its colour and its caption; the controls in it are child windows.
using Win32PanelPeer = Win32PaintedPeer<Panel>;
// A bevel: a lowered or raised box or frame.
using Win32BevelPeer = Win32PaintedPeer<Bevel>;
// A group box: an etched frame with its title in the top edge.
using Win32GroupBoxPeer = Win32PaintedPeer<GroupBox>;
// A picture, at its own size or stretched to the box.
using Win32ImagePeer = Win32PaintedPeer<Image>;

template <>
void Win32PaintedPeer<Panel>::paint(HDC dc, const RECT& client);
template <>
void Win32PaintedPeer<Bevel>::paint(HDC dc, const RECT& client);
template <>
void Win32PaintedPeer<GroupBox>::paint(HDC dc, const RECT& client);
template <>
void Win32PaintedPeer<Image>::paint(HDC dc, const RECT& client);

extern template class Win32PaintedPeer<Panel>;
extern template class Win32PaintedPeer<Bevel>;
extern template class Win32PaintedPeer<GroupBox>;
extern template class Win32PaintedPeer<Image>;

} // namespace horavell
