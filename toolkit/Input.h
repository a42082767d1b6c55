#pragma once

namespace horavell {

// Keys that do something in a window, by their Windows virtual-key codes; a letter key is its
// upper-case character (see letterKey).
enum class Key : int {
    Backspace = 0x08,
    Tab = 0x09,
    Enter = 0x0D,
    Escape = 0x1B,
    Space = 0x20,
    PageUp = 0x21,
    PageDown = 0x22,
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
    F4 = 0x73,
};

// The key of a letter or digit: 'a' and 'A' give the same key.
constexpr Key letterKey(char ch) {
    return static_cast<Key>((ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch);
}

// Modifier keys held down with a key or a mouse action: a combination of the flags below.
using ShiftState = unsigned;
constexpr ShiftState ssNone = 0;
constexpr ShiftState ssShift = 1;
constexpr ShiftState ssAlt = 2;
constexpr ShiftState ssCtrl = 4;

enum class MouseButton { Left, Right, Middle };

// How the user moved a scroll bar: by its arrows, by clicking beside the thumb, by Home/End, or
// by dragging the thumb (ThumbTrack while dragging, ThumbPosition when it is let go).
enum class ScrollCode {
    LineLeft,
    LineRight,
    PageLeft,
    PageRight,
    ToMin,
    ToMax,
    ThumbTrack,
    ThumbPosition,
    EndScroll,
};

} // namespace horavell
