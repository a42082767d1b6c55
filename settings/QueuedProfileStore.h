#pragma once

#include "ports/ProfileStore.h"
#include "ports/ThreadSignal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace horavell {

// How long, in milliseconds, the window waits at most for the saves of the program's end (the
// close, the end of the session) before it gives up on them.
inline constexpr unsigned EndSaveWaitMs = 5000;

// A profile store whose writes are made one after the other by a thread of their own, so that a
// file system that is slow or hangs holds up the saves but never the window.
//
// Reads go straight to the store underneath; they see only the writes made so far (the program
// reads its file once, at start, before any save).
//
// A write is queued behind those before it, in their order, and the window waits a moment for
// it (PromptWaitMs): where it is made in that time, write returns as the store's own write does,
// so that on a sound file system a failure reaches the caller at once. Where it is not, write
// returns true and OnLate runs; a failure that then comes is kept for takeLateFailures, and the
// signal is raised for it. While a write that outlived its wait is still being made, the file
// system is taken to hang, and later writes do not wait at all. Writes queued while one is being
// made are made together, in their order, in one write of the store: the file goes from the
// state it had to the newest one at once, and each write of the store remains one save.
class QueuedProfileStore : public ProfileStore {
public:
    // How long, in milliseconds, a write waits at most to be made before it goes on in the
    // background.
    static constexpr unsigned PromptWaitMs = 250;

    QueuedProfileStore(ProfileStore& store, ThreadSignal& signal);
    // Waits for the queued writes to be made, at most EndSaveWaitMs, and not at all where a
    // flush has already waited for them in vain; writes still outstanding then are given up, and
    // the files they were for are named on the standard error stream.
    ~QueuedProfileStore() override;
    QueuedProfileStore(const QueuedProfileStore&) = delete;
    QueuedProfileStore& operator=(const QueuedProfileStore&) = delete;

    std::optional<std::string> readString(const std::string& path, const std::string& section,
                                          const std::string& key) override;
    std::vector<ProfileEntry> readSection(const std::string& path,
                                          const std::string& section) override;
    bool write(const std::string& path, const std::vector<ProfileChange>& changes) override;

    // Runs, on the caller's thread, each time a write goes on in the background.
    std::function<void()> OnLate;
    // The handle that is ready once a write in the background has failed.
    WaitHandle lateHandle() const { return m_signal.handle(); }
    // The files whose writes failed in the background since the last call, one for each failed
    // write of the store, in their order; clears the signal first.
    std::vector<std::string> takeLateFailures();
    // Writes queued or being made.
    bool busy() const;

    enum class Flushed { Written, Failed, TimedOut };
    // Waits at most `waitMs` for every queued write to be made. Failed when one failed since the
    // last takeLateFailures, which those failures are then taken for; TimedOut when the time ran
    // out first (the writes go on in the background, and the file system is taken to hang).
    Flushed flush(unsigned waitMs);

private:
    struct Queue;
    static void writeQueued(const std::shared_ptr<Queue>& queue, ProfileStore& store,
                            ThreadSignal& signal);

    ProfileStore& m_store;
    ThreadSignal& m_signal;
    std::shared_ptr<Queue> m_queue; // shared with the writing thread, which may outlive this
};

} // namespace horavell
