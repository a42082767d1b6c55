// The clock of Horavell-e2e.exe: the system's readings, moved as the test says, a tick count that
// starts where the test says, and settings that are written down instead of made. The system's
// clock is never set.
//
// Beside the program, "Horavell-e2e-clock.ini" holds the test's wishes:
//   [Clock]
//   Tick=1199000   the tick count at the program's start
//   Refuse=1       every setting fails, as without the right to set the clock
//   Ahead=-2000    the readings lie this many ms ahead of the system's (negative: behind), read
//                  again at every reading, so that the test can make the PC's clock drift
// Where the clock service runs, the settings go to it instead (its end-to-end build records them
// in turn); the recording clock is the program's own road, taken where there is no service.
// Each request to set the clock that reaches this clock is a line of "Horavell-e2e-clock.log":
//   <the reading it corrects> -> <the time asked for>   (UTC, yyyy-mm-dd hh:mm:ss.mmm)
#include "app/win32/ProgramClock.h"
#include "platform/win32/ClockCorrection.h"
#include "platform/win32/Win32ServiceClock.h"
#include "ports/ClockPort.h"

#include <cstdio>
#include <memory>
#include <string>

#include <windows.h>

namespace horavell {

namespace {

std::string besideProgram(const char* name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full = path;
    return full.substr(0, full.find_last_of("\\:") + 1) + name;
}

SystemTime fromWindows(const SYSTEMTIME& t) {
    return {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
            t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
}

std::string text(const SystemTime& t) {
    char buffer[32] = {};
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return buffer;
}

class RecordingClock : public ClockPort {
public:
    RecordingClock()
        : m_config(besideProgram("Horavell-e2e-clock.ini")),
          m_log(besideProgram("Horavell-e2e-clock.log")),
          m_startTick(static_cast<std::uint32_t>(
              GetPrivateProfileIntA("Clock", "Tick", 0, m_config.c_str()))),
          m_refuse(GetPrivateProfileIntA("Clock", "Refuse", 0, m_config.c_str()) != 0),
          m_systemStart(::GetTickCount()) {}

    ClockReading GetSystemTime() override {
        SYSTEMTIME now{};
        ::GetSystemTime(&now);
        return {fromWindows(moved(now))};
    }

    std::unique_ptr<ClockSetting> SetSystemTime(const ClockReading& reading,
                                                const SystemTime& utc) override {
        if (FILE* log = std::fopen(m_log.c_str(), "a")) {
            std::fprintf(log, "%s -> %s\n", text(reading.utc).c_str(), text(utc).c_str());
            std::fclose(log);
        }
        // A refusal as the system's own for an account without the right.
        ClockAnswer answer = ClockAnswer::failed(ClockTrouble::NoRight);
        const auto from = fileTimeFromSystemTime(reading.utc);
        const auto to = fileTimeFromSystemTime(utc);
        if (!m_refuse && from && to)
            answer = ClockAnswer::moved((static_cast<double>(*to) - static_cast<double>(*from)) /
                                        static_cast<double>(fileTimeUnitsPerMs));
        return std::make_unique<AnsweredSetting>(answer);
    }

    SystemTime GetLocalTime() override {
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        return fromWindows(moved(now));
    }

    std::uint32_t GetTickCount() override {
        return m_startTick + (::GetTickCount() - m_systemStart);
    }

private:
    SYSTEMTIME moved(const SYSTEMTIME& time) const {
        const int aheadMs = GetPrivateProfileIntA("Clock", "Ahead", 0, m_config.c_str());
        if (aheadMs == 0)
            return time;
        FILETIME file{};
        SystemTimeToFileTime(&time, &file);
        ULARGE_INTEGER units{};
        units.LowPart = file.dwLowDateTime;
        units.HighPart = file.dwHighDateTime;
        units.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(aheadMs) * 10'000);
        file.dwLowDateTime = units.LowPart;
        file.dwHighDateTime = units.HighPart;
        SYSTEMTIME result{};
        FileTimeToSystemTime(&file, &result);
        return result;
    }

    std::string m_config;
    std::string m_log;
    std::uint32_t m_startTick;
    bool m_refuse;
    std::uint32_t m_systemStart;
};

} // namespace

ClockPort& programClock() {
    static RecordingClock own;
    static Win32ServiceClock clock(own);
    return clock;
}

} // namespace horavell
