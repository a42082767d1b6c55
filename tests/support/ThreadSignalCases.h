#pragma once

#include "ports/ThreadSignal.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace horavell::test {

// What a thread signal is after each sequence of calls: ready from a raise until the next clear,
// however many raises came before it. The raises come from a thread of their own, as they do in
// the program.
inline void expectThreadSignalStates(ThreadSignal& signal,
                                     const std::function<bool(WaitHandle)>& ready) {
    struct Case {
        std::string calls; // r: raise, c: clear
        bool ready;
    };
    const std::vector<Case> cases = {
        {"", false}, {"r", true}, {"rrr", true}, {"rrc", false}, {"rcr", true}, {"c", false},
    };
    ASSERT_NE(signal.handle(), 0);
    for (const Case& row : cases) {
        signal.clear();
        for (const char call : row.calls) {
            if (call == 'r')
                std::thread([&] { signal.raise(); }).join();
            else
                signal.clear();
        }
        EXPECT_EQ(ready(signal.handle()), row.ready) << "after \"" << row.calls << "\"";
    }
}

} // namespace horavell::test
