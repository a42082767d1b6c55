#pragma once

namespace horavell {

class Component;
class HandleWait;
class QueuedProfileStore;

// Tells the user of the settings saves that failed after the window stopped waiting for them, as
// of any save that fails: the standard error box says "Unable to write to" the file. The loop
// wakes for them on the store's late handle, from the first save that goes on in the
// background until none is left.
class LateSaveReports {
public:
    LateSaveReports(Component& owner, QueuedProfileStore& saves);
    ~LateSaveReports();
    LateSaveReports(const LateSaveReports&) = delete;
    LateSaveReports& operator=(const LateSaveReports&) = delete;

private:
    void watch();
    void woken();

    QueuedProfileStore& m_saves;
    HandleWait* m_wait; // owned by the owner
};

} // namespace horavell
