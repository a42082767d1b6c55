#include "ui/LateSaveReports.h"

#include "core/Errors.h"
#include "settings/QueuedProfileStore.h"
#include "settings/SettingsFile.h"
#include "toolkit/HandleWait.h"

#include <string>
#include <vector>

namespace horavell {

namespace {

// A failure wakes the loop at once; the timeout only gives the wait back to the loop now and
// then while a save hangs.
constexpr unsigned LateWaitMs = 3'600'000;

} // namespace

LateSaveReports::LateSaveReports(Component& owner, QueuedProfileStore& saves)
    : m_saves(saves), m_wait(new HandleWait(&owner)) {
    m_wait->OnDone = [this](HandleWait&, bool) { woken(); };
    m_saves.OnLate = [this] { watch(); };
}

LateSaveReports::~LateSaveReports() {
    m_saves.OnLate = nullptr;
}

void LateSaveReports::watch() {
    if (!m_wait->waiting() && m_saves.lateHandle() != 0)
        m_wait->start(m_saves.lateHandle(), LateWaitMs);
}

// A wake reports the saves that failed since the last one in one box: they are all of the one
// settings file. Saves that were still under way before the look are watched on; those that
// ended before it have left their failures for it.
void LateSaveReports::woken() {
    const bool more = m_saves.busy();
    const std::vector<std::string> failures = m_saves.takeLateFailures();
    if (more)
        watch();
    if (!failures.empty())
        throw unableToWrite(failures.front());
}

} // namespace horavell
