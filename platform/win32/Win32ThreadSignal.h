#pragma once

#include "ports/ThreadSignal.h"

namespace horavell {

// A thread signal on a manual-reset event: signalled from a raise until the next clear.
class Win32ThreadSignal : public ThreadSignal {
public:
    Win32ThreadSignal();
    ~Win32ThreadSignal() override;
    Win32ThreadSignal(const Win32ThreadSignal&) = delete;
    Win32ThreadSignal& operator=(const Win32ThreadSignal&) = delete;

    WaitHandle handle() const override;
    void raise() override;
    void clear() override;

private:
    void* m_event; // HANDLE, nullptr when the system gave none
};

} // namespace horavell
