#pragma once

#include <string>

namespace horavell {

// Colours by the role they play on the desktop; a backend maps each role to the system's own
// colour, so the windows follow the user's colour scheme.
enum class Color {
    BtnFace,       // background of dialogs and buttons
    BtnText,       // text on buttons
    Window,        // background of edit fields and lists
    WindowText,    // text in windows
    ActiveCaption, // title bar of the active window
    CaptionText,   // text in the title bar
    InfoBk,        // tooltip background: the library's default hint colour
    InfoText,      // tooltip text
};

// A font by face name and height in pixels at 96 dots per inch (13 pixels is 10 point).
struct Font {
    std::string name = "MS Sans Serif";
    int height = 11;
    bool bold = false;
    bool italic = false;
    Color color = Color::WindowText;

    bool operator==(const Font&) const = default;
};

// Positions and sizes in pixels at 96 dots per inch; y grows downwards.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

} // namespace horavell
