#include "toolkit/win32/Win32ControlPeers.h"

#include "toolkit/Bevel.h"
#include "toolkit/BitBtn.h"
#include "toolkit/ButtonControl.h"
#include "toolkit/Edit.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/ListBox.h"
#include "toolkit/Panel.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/win32/Win32ButtonPeers.h"
#include "toolkit/win32/Win32EditPeer.h"
#include "toolkit/win32/Win32LabelPeer.h"
#include "toolkit/win32/Win32ListBoxPeer.h"
#include "toolkit/win32/Win32PaintedPeers.h"
#include "toolkit/win32/Win32ScrollBarPeer.h"

namespace horavell {

namespace {

template <class Peer, class Kind>
std::unique_ptr<Win32Peer> make(Win32Backend& backend, Control& control, HWND parent) {
    return std::make_unique<Peer>(backend, static_cast<Kind&>(control), parent);
}

} // namespace

std::unique_ptr<Win32Peer> makeControlPeer(Win32Backend& backend, Control& control, HWND parent) {
    switch (control.controlKind()) {
    case ControlKind::Label:
        return make<Win32LabelPeer, Label>(backend, control, parent);
    case ControlKind::Button:
        return make<Win32ButtonPeer, Button>(backend, control, parent);
    case ControlKind::BitBtn:
        return make<Win32BitBtnPeer, BitBtn>(backend, control, parent);
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
        return make<Win32ButtonControlPeer, ButtonControl>(backend, control, parent);
    case ControlKind::Edit:
        return make<Win32EditPeer, Edit>(backend, control, parent);
    case ControlKind::ScrollBar:
        return make<Win32ScrollBarPeer, ScrollBar>(backend, control, parent);
    case ControlKind::Panel:
        return make<Win32PanelPeer, Panel>(backend, control, parent);
    case ControlKind::Bevel:
        return make<Win32BevelPeer, Bevel>(backend, control, parent);
    case ControlKind::GroupBox:
        return make<Win32GroupBoxPeer, GroupBox>(backend, control, parent);
    case ControlKind::Image:
        return make<Win32ImagePeer, Image>(backend, control, parent);
    case ControlKind::ListBox:
        return make<Win32ListBoxPeer, ListBox>(backend, control, parent);
    case ControlKind::Form:
        break; // a form is no control of another: the backend makes its peer apart
    }
    return nullptr;
}

} // namespace horavell
