#pragma once

namespace horavell {

class ClockPort;
class ClockRemedyPort;
class HelpPort;
class InstancePort;
class LocalePort;
class OsVersionPort;
class ProfileStore;
class ProgramFilesPort;
class ShellNotifyPort;
class ThreadSignal;
class TimeServerPort;

// The operating-system services the program runs on, one of each for the whole run. A platform's
// entry makes the real ones; the tests hand in fakes.
struct Ports {
    ClockPort& clock;
    ProfileStore& profiles;
    LocalePort& locale;
    ProgramFilesPort& programFiles;
    ShellNotifyPort& shell;
    OsVersionPort& osVersion;
    HelpPort& help;
    ClockRemedyPort& remedies;
    InstancePort& instance;
    TimeServerPort& timeServers;
    // Raised by the thread that writes the settings file (see QueuedProfileStore).
    ThreadSignal& saveSignal;
};

} // namespace horavell
