#pragma once

#include "core/DriftFit.h"

namespace horavell {

class SettingsFile;

// The "Time checks" section of the settings file, in the file's number forms:
//   Count=<integer>                  how many checks follow
//   Posted millisecs=<real>          the corrections posted since the first check
//   Check <n> PC time=<real>         for n = 1 .. Count: the PC clock's local date-time,
//   Check <n> true time=<real>       the true local date-time,
//   Check <n> posted millisecs=<real> the corrections posted up to the check,
//   Check <n> off millisecs=<real>   and the time off up to it (missing: 0).
//   Off millisecs=<real>             the time off (PC off or asleep) since the first check
//                                    (missing: 0)
//   Off posted millisecs=<real>      what the postings gave the time off (missing: 0)
// A file without the section has no checks. Keys of checks beyond Count are left alone.
inline constexpr char TimeChecksSection[] = "Time checks";

// The section's checks. A Count that is not a whole number of zero or more raises EConvertError
// "'<text>' is not a valid integer value"; a missing or invalid real of a check, EConvertError
// "'<text>' is not a valid floating point value" (EOverflow for one too large).
TimeCheckLog readTimeChecks(SettingsFile& file, char decimalSeparator);

// Writes the whole section: the checks first, then Count and the posted sum, so that a write
// that fails halfway leaves the earlier Count over checks that are each whole.
void writeTimeChecks(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator);

// Writes only the sums that every posting changes: the posted corrections and the time off.
void writeRunningSums(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator);

} // namespace horavell
