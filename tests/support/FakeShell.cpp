#include "tests/support/FakeShell.h"

#include <algorithm>
#include <iterator>

namespace horavell::test {

bool FakeShell::notifyIcon(ShellMessage message, const NotifyIconData& data) {
    bool succeeded = false;
    switch (message) {
    case ShellMessage::Add:
        if (!notificationArea)
            break;
        if (refuseAdds > 0)
            --refuseAdds;
        else
            succeeded = !m_shown;
        m_shown = m_shown || succeeded;
        break;
    case ShellMessage::Modify:
        succeeded = m_shown;
        break;
    case ShellMessage::Delete:
        succeeded = m_shown;
        m_shown = false;
        break;
    }
    requests.push_back({message, data.uFlags,
                        std::string(std::begin(data.szTip),
                                    std::find(std::begin(data.szTip), std::end(data.szTip), '\0')),
                        data.hIcon, data.hWnd, data.uCallbackMessage, data.cbSize, succeeded});
    return succeeded;
}

void FakeShell::restart() {
    m_shown = false;
    if (onRestarted)
        onRestarted();
}

void FakeShell::vanish() {
    m_shown = false;
    notificationArea = false;
    if (onVanished)
        onVanished();
}

std::vector<ShellMessage> FakeShell::takeMessages() {
    std::vector<ShellMessage> messages;
    for (const Request& request : requests)
        messages.push_back(request.message);
    requests.clear();
    return messages;
}

} // namespace horavell::test
