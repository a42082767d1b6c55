#pragma once

#include "toolkit/win32/Win32Peer.h"

#include <memory>

namespace horavell {

// The peer of a control's kind, its window a child of `parent`.
std::unique_ptr<Win32Peer> makeControlPeer(Win32Backend& backend, Control& control, HWND parent);

} // namespace horavell
