#pragma once

#include "toolkit/win32/Win32Peer.h"
#include "toolkit/win32/Win32Theme.h"

namespace horavell {

class BitBtn;
class Button;
class ButtonControl;

// A push button: the system's BUTTON, drawn as the default button while it is the one Enter
// clicks. A click reaches Button::Click.
class Win32ButtonPeer : public Win32Peer {
public:
    Win32ButtonPeer(Win32Backend& backend, Button& button, HWND parent);

    void setDefault(bool isDefault) override;

protected:
    Win32ButtonPeer(Win32Backend& backend, Button& button, const WindowArgs& args);
    void command(WORD code) override;

    Button& m_button;
};

// A glyph button: a BUTTON that the peer draws, the glyph left of the caption, in the look of
// the desktop's push buttons (themed or classic, as the push buttons beside it are). Its caption
// is the window's text, which names it to screen readers.
class Win32BitBtnPeer final : public Win32ButtonPeer {
public:
    Win32BitBtnPeer(Win32Backend& backend, BitBtn& button, HWND parent);

    void setDefault(bool isDefault) override;

protected:
    bool reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void seen(UINT msg) override;

private:
    BitBtn& m_bitBtn;
    Win32ButtonTheme m_theme;
    // The mouse is over the button: a themed face lights up, as the system's buttons do.
    bool m_hot = false;
};

// A radio button or a check box: a BUTTON whose check the component keeps (a radio group's
// rule is its own); a click, or Space while it has the focus, reaches ButtonControl::Click.
class Win32ButtonControlPeer final : public Win32Peer {
public:
    Win32ButtonControlPeer(Win32Backend& backend, ButtonControl& button, HWND parent);

    void setChecked(bool checked) override;

protected:
    void command(WORD code) override;

private:
    ButtonControl& m_button;
};

} // namespace horavell
