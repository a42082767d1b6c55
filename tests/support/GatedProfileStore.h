#pragma once

#include "ports/ProfileStore.h"

#include <condition_variable>
#include <mutex>

namespace horavell::test {

// A store in front of another whose writes, while it is held, wait at its gate until it is
// released, as writes to a file system that hangs wait in the kernel. Reads pass at once.
class GatedProfileStore : public ProfileStore {
public:
    explicit GatedProfileStore(ProfileStore& store) : m_store(store) {}

    void hold() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Returns once a write waits at the gate.
    void waitForWriter() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting > 0; });
    }

    std::optional<std::string> readString(const std::string& path, const std::string& section,
                                          const std::string& key) override {
        return m_store.readString(path, section, key);
    }
    std::vector<ProfileEntry> readSection(const std::string& path,
                                          const std::string& section) override {
        return m_store.readSection(path, section);
    }
    bool write(const std::string& path, const std::vector<ProfileChange>& changes) override {
        {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
            --m_waiting;
        }
        const bool written = m_store.write(path, changes);
        const std::lock_guard lock(m_mutex);
        ++m_passed;
        m_changed.notify_all();
        return written;
    }
    // Returns once `count` writes have been made through the gate.
    void waitPassed(int count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_passed >= count; });
    }

private:
    ProfileStore& m_store;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_waiting = 0;
    int m_passed = 0;
};

} // namespace horavell::test
