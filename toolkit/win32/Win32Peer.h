#pragma once

#include "toolkit/Peer.h"
#include "toolkit/win32/Win32Accessible.h"

#include <string>

#include <windows.h>

namespace horavell {

class Control;
class Form;
class Win32Backend;

// The native window of one control; each kind of control has a peer class of its own (see
// Win32ControlPeers.h), made from the arguments of its window. The window is bound to its peer
// by a window property, set before the first message of the backend's own classes (at
// WM_NCCREATE) and right after the creation of a system class, whose window procedure the peer
// then replaces to see the focus and the typed characters first. The notifications a child
// sends its parent (WM_COMMAND, WM_HSCROLL, WM_DRAWITEM, WM_CTLCOLOR*) are reflected to the
// child's peer.
class Win32Peer : public FormPeer {
public:
    ~Win32Peer() override;
    Win32Peer(const Win32Peer&) = delete;
    Win32Peer& operator=(const Win32Peer&) = delete;

    HWND hwnd() const { return m_hwnd; }
    Control& control() const { return m_control; }
    // The peer bound to a window; nullptr for a window of no peer.
    static Win32Peer* of(HWND window);

    void setBounds(const Rect& bounds) override;
    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override;
    void setText(const std::string& text) override;
    void setFont(const Font& font) override;
    void setColor(Color color) override;
    void setHint(const std::string& hint) override;
    void setFocus() override;
    void refresh() override;
    void accessibilityChanged() override;
    void setPosition(FormPosition) override {}

    // What a screen reader reads of the window where the program says it (Win32Accessible.h):
    // the control's AccessibleName; empty texts are the system's reading of the window.
    virtual Win32Accessible::Texts accessibleTexts() const;
    // The name a reader reads of the item at `index` (from 0) of a control of items; empty: the
    // system's.
    virtual std::string accessibleItem(int /*index*/) const { return {}; }

    // The procedure of the backend's own window classes, forms included.
    static LRESULT CALLBACK ownProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    // What a peer's window is made from.
    struct WindowArgs {
        // A system class ("BUTTON", "STATIC", ...) or one of the backend's own.
        const char* className = nullptr;
        std::string text;
        DWORD style = 0;
        DWORD exStyle = 0;
        HWND parent = nullptr;
    };
    // The styles every control's window has, besides those of its kind.
    static constexpr DWORD ChildStyle = WS_CHILD | WS_CLIPSIBLINGS;

    Win32Peer(Win32Backend& backend, Control& control);
    // Makes the window from the control's bounds, font, enabled state and hint, and shows it
    // when the control is visible.
    void create(const WindowArgs& args);

    // Messages to a window of the backend's own classes.
    virtual LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    // Paints a window of the backend's own control class; by default its background.
    virtual void paint(HDC dc, const RECT& client);
    // A notification reflected from the parent; false to let the parent answer it.
    virtual bool reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The WM_COMMAND notification code the window sent its parent.
    virtual void command(WORD /*code*/) {}
    // The colours of a system class's window (WM_CTLCOLOR*): sets them in `dc` and gives the
    // brush that fills the background.
    virtual HBRUSH controlColors(HDC dc);
    // A message to a window of a system class, seen before its class handles it, and after.
    virtual void seen(UINT /*msg*/) {}
    virtual void handled(UINT /*msg*/) {}

    virtual COLORREF backgroundColor() const;
    virtual HBRUSH backgroundBrush() const;
    COLORREF textColor() const;
    HFONT nativeFont() const;
    // The window's own text, as the user left it.
    std::string windowText() const;

    Win32Backend& m_backend;
    Control& m_control;
    HWND m_hwnd = nullptr;

private:
    static LRESULT CALLBACK systemProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT systemMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // The parent's handling of the notifications of its children.
    bool reflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    WNDPROC m_systemProc = nullptr;
    // The texts readers were last told of.
    Win32Accessible::Texts m_heardTexts;
    Color m_color;
    Font m_font;
    std::string m_hint;
    bool m_tool = false;
};

} // namespace horavell
