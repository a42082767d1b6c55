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
//   Check <n> off millisecs=<real>   the time off up to it (missing: 0),
//   Check <n> error millisecs=<real> how well it is known (missing: read by hand, 500)
//   Check <n> server=<text>          and the time server that gave it (missing: none).
//   Off millisecs=<real>             the time off (PC off or asleep) since the first check
//                                    (missing: 0)
//   Off posted millisecs=<real>      what the postings gave the time off (missing: 0)
//   Server=<text>                    the time server the user named (missing: the system's)
//   Daily server check=<flag>        whether to check with it once a day (missing: no)
// A file without the section has no checks. The section is the program's own: it is written
// whole, and keys of checks beyond Count go.
inline constexpr char TimeChecksSection[] = "Time checks";

// The section's checks. A server's name longer than 260 characters or with a control character
// raises EConvertError "'<text>' is not a valid time server". A Count that is not a whole number of
// zero or more raises EConvertError
// "'<text>' is not a valid integer value"; a missing or invalid real of a check, EConvertError
// "'<text>' is not a valid floating point value" (EOverflow for one too large); a date-time
// outside the calendar's range, "'<text>' is not a valid date and time"; a posted sum beyond
// MaxPostedMs, "'<text>' is not a valid posted sum"; a time off below 0 or beyond MaxPostedMs,
// "'<text>' is not a valid time off". The section is read from the file once.
TimeCheckLog readTimeChecks(SettingsFile& file, char decimalSeparator);

// Adds the whole section to the file's save: the checks first, then Count and the posted sum, so
// that a store that writes key by key and fails halfway leaves the earlier Count over checks
// that are each whole.
void writeTimeChecks(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator);

// Adds only the sums that every posting changes to the file's save: the posted corrections and
// the time off with what the postings gave it.
void writeRunningSums(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator);

} // namespace horavell
