#pragma once

#include "toolkit/win32/Win32Peer.h"

namespace horavell {

// A form's window: a top-level window with a dialog frame, owned by the application window,
// with a tooltip window for the hints of its controls.
class Win32FormPeer final : public Win32Peer {
public:
    Win32FormPeer(Win32Backend& backend, Form& form);
    ~Win32FormPeer() override;

    void setBounds(const Rect& bounds) override;
    void setVisible(bool visible) override;
    void setText(const std::string& text) override;
    void setFocus() override;
    void setPosition(FormPosition position) override;
    void setDisplay(FormDisplay display) override;

    Form& form() const;
    // The tooltip window of the form's controls, made when a control first has a hint.
    HWND tooltips();
    void applyHintStyle();

protected:
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void place();

    Rect m_bounds;
    FormPosition m_position;
    HWND m_tooltips = nullptr;
    bool m_away = false; // hidden with the application window
};

} // namespace horavell
