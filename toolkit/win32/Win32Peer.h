#pragma once

#include "toolkit/Peer.h"

#include <windows.h>

namespace horavell {

class Control;
class Form;
class Win32Backend;

// The native window of one control. The window is bound to its peer by a window property, set
// before the first message of the backend's own classes (at WM_NCCREATE) and right after the
// creation of a system class, whose window procedure the peer then replaces to see the focus and
// the typed characters first. The notifications a child sends its parent (WM_COMMAND,
// WM_HSCROLL, WM_DRAWITEM, WM_CTLCOLOR*) are reflected to the child's peer.
class Win32Peer : public FormPeer {
public:
    Win32Peer(Win32Backend& backend, Control& control, HWND parent);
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
    void setChecked(bool checked) override;
    void setScrollRange(int min, int max, int largeChange) override;
    void setScrollPosition(int position) override;
    void setDefault(bool isDefault) override;
    void refresh() override;
    void setPosition(FormPosition) override {}

    // The procedure of the backend's own window classes, forms included.
    static LRESULT CALLBACK ownProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    // Makes the window; a form's peer calls it with its own class and styles.
    void create(const char* className, const char* text, DWORD style, DWORD exStyle, HWND parent);
    // Messages to a window of the backend's own classes.
    virtual LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    // A notification reflected from the parent; false to let the parent answer it.
    bool reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The parent's handling of the notifications of its children.
    bool reflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    HBRUSH backgroundBrush() const;
    COLORREF backgroundColor() const;
    COLORREF textColor() const;

    Win32Backend& m_backend;
    Control& m_control;
    HWND m_hwnd = nullptr;

private:
    static LRESULT CALLBACK systemProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT systemMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void command(WORD code);
    void scroll(WORD code);
    void paint(HDC dc);
    void fitToText();
    DWORD labelStyle() const;

    WNDPROC m_systemProc = nullptr;
    Color m_color;
    Font m_font;
    std::string m_hint;
    bool m_tool = false;
};

} // namespace horavell
