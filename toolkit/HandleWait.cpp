#include "toolkit/HandleWait.h"

#include "core/Errors.h"
#include "toolkit/Application.h"

namespace horavell {

HandleWait::HandleWait(Component* owner) : Component(owner) {}

HandleWait::~HandleWait() {
    stop();
}

void HandleWait::start(WaitHandle handle, unsigned timeoutMs) {
    stop();
    m_id = application().backend().createWait(handle, timeoutMs, [this](bool ready) {
        m_id = 0;
        if (OnDone)
            OnDone(*this, ready);
    });
    // A timer and a wait come from the same system resources; the program's message for their
    // lack is the one it has.
    if (!m_id)
        throw EOutOfResources("Not enough timers available");
}

void HandleWait::stop() {
    if (m_id)
        application().backend().destroyWait(m_id);
    m_id = 0;
}

} // namespace horavell
