#include "platform/linux/XEmbedTrayWatch.h"

#include "toolkit/qt/QtX11.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QTimer>

namespace horavell {

namespace {

// The root window of the screen the connection's display names (Qt's X11 platform shows there).
std::optional<std::pair<xcb_window_t, int>> displayRoot(xcb_connection_t* connection) {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    else
        screen = 0;
    int index = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++index)
        if (index == screen)
            return std::pair{it.data->root, screen};
    return std::nullopt;
}

// Adds StructureNotify to the events this connection (Qt's own) takes from a window, keeping
// those Qt asked for. A window already gone is no fault.
void addStructureNotify(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    std::free(xcb_request_check(connection, xcb_change_window_attributes_checked(
                                                connection, window, XCB_CW_EVENT_MASK, &mask)));
}

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(std::function<void()> changed) : m_changed(std::move(changed)) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto root = displayRoot(connection);
    if (!root)
        return;
    // Made if need be: a tray that comes later takes the selection of this very atom.
    m_selection =
        x11MadeAtom(connection, ("_NET_SYSTEM_TRAY_S" + std::to_string(root->second)).c_str());
    m_manager = x11MadeAtom(connection, "MANAGER");
    if (m_selection == XCB_ATOM_NONE || m_manager == XCB_ATOM_NONE)
        return;
    // The MANAGER message goes to the root window with StructureNotify as its mask.
    addStructureNotify(connection, root->first);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_watching = true;
    followOwner();
}

XEmbedTrayWatch::~XEmbedTrayWatch() {
    if (m_watching)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void XEmbedTrayWatch::followOwner() {
    xcb_connection_t* connection = x11Connection();
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, m_selection), nullptr);
    m_owner = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(owner);
    if (m_owner != XCB_WINDOW_NONE)
        addStructureNotify(connection, m_owner);
}

bool XEmbedTrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    bool news = false;
    if (type == XCB_CLIENT_MESSAGE) {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        news = client->type == m_manager && client->format == 32 &&
               client->data.data32[1] == m_selection;
    } else if (type == XCB_DESTROY_NOTIFY) {
        news = m_owner != XCB_WINDOW_NONE &&
               static_cast<const xcb_destroy_notify_event_t*>(message)->window == m_owner;
    }
    if (news) {
        followOwner();
        // Qt takes up the same event after this filter: the news is told once it has.
        QTimer::singleShot(0, &m_calls, m_changed);
    }
    return false;
}

} // namespace horavell
