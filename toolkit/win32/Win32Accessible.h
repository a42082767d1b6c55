#pragma once

#include <string>

#include <windows.h>

namespace horavell {

class Win32Peer;

// What a screen reader reads of a control's window through Active Accessibility, where the
// program knows better than the system's reading of it: a field, list, slider, group or picture
// is named by its own label whatever window precedes it, and the slider's value is the sentence
// that tells the rate instead of the thumb's place.
//
// The window answers WM_GETOBJECT for its client area with the system's own object for its
// class, in which the name and the value are the ones the peer gives (empty: the system's).
// Active Accessibility (oleacc.dll) and the COM calls it needs are found at run time, so the
// program starts without them; where they are missing the windows are read as the system reads
// them.
class Win32Accessible {
public:
    // What the control's own window says of itself; the peer bound to the window is asked on
    // each reading, so a reader always hears the texts of the moment.
    struct Texts {
        std::string name;
        std::string value;
    };

    // The answer to WM_GETOBJECT sent to the window of `peer`: true with `result` set where the
    // peer has texts of its own for the object asked for; false leaves the message to the
    // window's class.
    static bool answer(const Win32Peer& peer, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Tells readers listening for the window's events that its name or value changed.
    static void nameChanged(HWND window);
    static void valueChanged(HWND window);
};

} // namespace horavell
