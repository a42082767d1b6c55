// The clock of HoravellClock-e2e.exe: each move the service grants is written down as a line
// "move <ms>" of "HoravellClock-e2e.log" beside the executable and answered as made exactly.
// The system's clock is never set. With "Fail=1" in section [Clock] of "HoravellClock-e2e.ini"
// beside it, every move fails as the system's refusal would (error 1314, no right).
#include "service/ClockMoverChoice.h"

#include <cstdio>
#include <string>

#include <windows.h>

namespace horavell {

namespace {

std::string besideService(const char* name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string full = path;
    return full.substr(0, full.find_last_of("\\:") + 1) + name;
}

class RecordingMover final : public ClockMover {
public:
    Result move(std::int64_t ms) override {
        if (GetPrivateProfileIntA("Clock", "Fail", 0,
                                  besideService("HoravellClock-e2e.ini").c_str()) != 0)
            return {false, 0, ERROR_PRIVILEGE_NOT_HELD};
        if (FILE* log = std::fopen(besideService("HoravellClock-e2e.log").c_str(), "a")) {
            std::fprintf(log, "move %lld\n", static_cast<long long>(ms));
            std::fclose(log);
        }
        return {true, ms * 10'000, 0};
    }
};

} // namespace

ClockMover& serviceClockMover() {
    static RecordingMover mover;
    return mover;
}

} // namespace horavell
