#include "toolkit/qt/QtMapState.h"

#include "toolkit/qt/QtX11.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include <QWidget>

namespace horavell {

namespace {

// WM_HINTS as ICCCM lays it out: nine 32-bit fields, the flags first.
constexpr std::size_t HintFields = 9;
constexpr std::size_t FlagsField = 0;
constexpr std::size_t InitialStateField = 2;
constexpr std::uint32_t StateHint = 1u << 1;
constexpr std::uint32_t NormalState = 1;
constexpr std::uint32_t IconicState = 3;

} // namespace

void askToMapAs(QWidget& window, bool minimized) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window.isWindow())
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The other hints (input focus, window group) stay as Qt set them.
    std::array<std::uint32_t, HintFields> hints{};
    const xcb_get_property_cookie_t asked =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, HintFields);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, asked, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_WM_HINTS) {
            const auto bytes = std::min<std::size_t>(
                static_cast<std::size_t>(xcb_get_property_value_length(reply)), sizeof hints);
            std::memcpy(hints.data(), xcb_get_property_value(reply), bytes);
        }
        std::free(reply);
    }
    hints[FlagsField] |= StateHint;
    hints[InitialStateField] = minimized ? IconicState : NormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, HintFields, hints.data());
    xcb_flush(connection);
}

std::optional<bool> heldMinimized(const QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window.isWindow())
        return std::nullopt;
    const xcb_atom_t wmState = x11Atom(connection, "WM_STATE");
    if (wmState == XCB_ATOM_NONE)
        return false;
    // WM_STATE: the state, then the icon window.
    return firstWord(connection, static_cast<xcb_window_t>(window.winId()), wmState, wmState) ==
           IconicState;
}

} // namespace horavell
