#pragma once

#include "toolkit/win32/Win32Peer.h"

namespace horavell {

class Edit;

// A single-line edit field: the system's EDIT. Every typed character passes Edit::KeyPress,
// through the form's keyboard road, before the field sees it; the text the user left reaches
// Edit::textEdited.
class Win32EditPeer final : public Win32Peer {
public:
    Win32EditPeer(Win32Backend& backend, Edit& edit, HWND parent);

    void setFocus() override;

protected:
    void command(WORD code) override;
    COLORREF backgroundColor() const override;
    HBRUSH backgroundBrush() const override;
    void seen(UINT msg) override;
    void handled(UINT msg) override;

private:
    Edit& m_edit;
    bool m_clickSelects = false; // the button went down in the field without the focus
};

} // namespace horavell
