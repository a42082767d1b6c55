#include "toolkit/win32/Win32Theme.h"

namespace horavell {

namespace {

// The part and state numbers of a push button in the theme's button class.
constexpr int pushButtonPart = 1;
int stateNumber(Win32ButtonTheme::State state) {
    switch (state) {
    case Win32ButtonTheme::State::Normal:
        return 1;
    case Win32ButtonTheme::State::Hot:
        return 2;
    case Win32ButtonTheme::State::Pressed:
        return 3;
    case Win32ButtonTheme::State::Disabled:
        return 4;
    case Win32ButtonTheme::State::Default:
        return 5;
    }
    return 1;
}

// The calls of the theme library that the backend uses; each null where it is missing.
struct ThemeLibrary {
    using Open = HANDLE(WINAPI*)(HWND, LPCWSTR);
    using Close = HRESULT(WINAPI*)(HANDLE);
    using DrawBackground = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
    using DrawParentBackground = HRESULT(WINAPI*)(HWND, HDC, const RECT*);
    using PartiallyTransparent = BOOL(WINAPI*)(HANDLE, int, int);
    using ContentRect = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, RECT*);
    using SetWindowTheme = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    using WindowTheme = HANDLE(WINAPI*)(HWND);

    Open open = nullptr;
    Close close = nullptr;
    DrawBackground drawBackground = nullptr;
    DrawParentBackground drawParentBackground = nullptr;
    PartiallyTransparent partiallyTransparent = nullptr;
    ContentRect contentRect = nullptr;
    SetWindowTheme setWindowTheme = nullptr;
    WindowTheme windowTheme = nullptr;

    bool complete() const {
        return open && close && drawBackground && drawParentBackground && partiallyTransparent &&
               contentRect && windowTheme;
    }

    // Loaded once, and kept for the life of the program.
    static const ThemeLibrary& get() {
        static const ThemeLibrary library = load();
        return library;
    }

private:
    template <class Function>
    static Function find(HMODULE module, const char* name) {
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    }
    static ThemeLibrary load() {
        ThemeLibrary library;
        HMODULE module = LoadLibraryA("uxtheme.dll");
        if (!module)
            return library;
        library.open = find<Open>(module, "OpenThemeData");
        library.close = find<Close>(module, "CloseThemeData");
        library.drawBackground = find<DrawBackground>(module, "DrawThemeBackground");
        library.drawParentBackground =
            find<DrawParentBackground>(module, "DrawThemeParentBackground");
        library.partiallyTransparent =
            find<PartiallyTransparent>(module, "IsThemeBackgroundPartiallyTransparent");
        library.contentRect = find<ContentRect>(module, "GetThemeBackgroundContentRect");
        library.setWindowTheme = find<SetWindowTheme>(module, "SetWindowTheme");
        library.windowTheme = find<WindowTheme>(module, "GetWindowTheme");
        return library;
    }
};

// The system's push buttons take the theme only from version 6 of the common controls, which
// the program's manifest asks for; an older one draws them classic under any theme.
bool themedControls() {
    struct Version {
        DWORD size;
        DWORD major;
        DWORD minor;
        DWORD build;
        DWORD platform;
    };
    using GetVersion = HRESULT(CALLBACK*)(Version*);
    HMODULE controls = GetModuleHandleA("comctl32.dll");
    const auto getVersion = controls ? reinterpret_cast<GetVersion>(reinterpret_cast<void (*)()>(
                                           GetProcAddress(controls, "DllGetVersion")))
                                     : nullptr;
    Version version{sizeof(Version), 0, 0, 0, 0};
    return getVersion && getVersion(&version) == S_OK && version.major >= 6;
}

} // namespace

Win32ButtonTheme::Win32ButtonTheme(HWND button) : m_button(button) {
    reopen();
}

Win32ButtonTheme::~Win32ButtonTheme() {
    if (m_theme)
        ThemeLibrary::get().close(m_theme);
}

void Win32ButtonTheme::reopen() {
    const ThemeLibrary& library = ThemeLibrary::get();
    if (!library.complete())
        return;
    if (m_theme)
        library.close(m_theme);
    m_theme = nullptr;
    // A button of themed common controls holds the theme it draws with (Wine's do so, though
    // they tell their version as 5.81).
    static const bool controlsThemed = themedControls();
    if (!controlsThemed && !library.windowTheme(m_button))
        return;
    // None while the desktop's visual styles are off or the program is not themed.
    m_theme = library.open(m_button, L"BUTTON");
}

void Win32ButtonTheme::drawFace(HDC dc, RECT& rect, State state) const {
    const ThemeLibrary& library = ThemeLibrary::get();
    const int number = stateNumber(state);
    // The rounded corners show the parent's background.
    if (library.partiallyTransparent(m_theme, pushButtonPart, number))
        library.drawParentBackground(m_button, dc, &rect);
    library.drawBackground(m_theme, dc, pushButtonPart, number, &rect, nullptr);
    RECT content = rect;
    if (library.contentRect(m_theme, dc, pushButtonPart, number, &rect, &content) == S_OK)
        rect = content;
}

void useClassicLook(HWND window) {
    if (const auto setTheme = ThemeLibrary::get().setWindowTheme)
        setTheme(window, L"", L"");
}

} // namespace horavell
