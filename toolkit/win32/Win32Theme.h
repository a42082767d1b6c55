#pragma once

#include <windows.h>

namespace horavell {

// The visual style of the desktop's push buttons, for the buttons the backend draws itself, so
// that they look like the system's own beside them: themed where the desktop has visual styles
// on and the program's manifest asks for them, classic everywhere else. The theme library is
// looked up at run time (Windows 2000 has none).
class Win32ButtonTheme {
public:
    // How the button is to be drawn.
    enum class State { Normal, Hot, Pressed, Disabled, Default };

    explicit Win32ButtonTheme(HWND button);
    ~Win32ButtonTheme();
    Win32ButtonTheme(const Win32ButtonTheme&) = delete;
    Win32ButtonTheme& operator=(const Win32ButtonTheme&) = delete;

    // The desktop's style changed (WM_THEMECHANGED).
    void reopen();
    // False: the desktop draws its buttons classic, and so does the caller.
    bool themed() const { return m_theme != nullptr; }
    // Draws the themed face of the button over `rect` and narrows `rect` to the content area
    // inside its border.
    void drawFace(HDC dc, RECT& rect, State state) const;

private:
    HWND m_button;
    HANDLE m_theme = nullptr;
};

// The window draws itself classic, whatever the desktop's visual style (a tooltip whose colour
// the program sets, for one).
void useClassicLook(HWND window);

} // namespace horavell
