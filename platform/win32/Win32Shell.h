#pragma once

#include "ports/ShellNotifyPort.h"

namespace horavell {

// The notification area through Shell_NotifyIconA, with the record in the 88-byte layout of the
// first shells, which every later shell still takes.
class Win32Shell : public ShellNotifyPort {
public:
    bool notifyIcon(ShellMessage message, const NotifyIconData& data) override;
};

} // namespace horavell
