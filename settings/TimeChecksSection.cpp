#include "settings/TimeChecksSection.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "settings/SettingsFile.h"
#include "settings/ValueText.h"

#include <cmath>
#include <string>

namespace horavell {

namespace {

constexpr char CountKey[] = "Count";
constexpr char PostedKey[] = "Posted millisecs";
constexpr char OffKey[] = "Off millisecs";
constexpr char OffPostedKey[] = "Off posted millisecs";

std::string checkKey(std::size_t number, const char* what) {
    return "Check " + std::to_string(number) + " " + what;
}

// Local date-times are kept as the file's other date-times are, days since 30 December 1899.
// Fifteen significant digits give back the millisecond for every date before the year 2173.
double serialOf(std::int64_t ms) {
    return static_cast<double>(ms) / static_cast<double>(msPerDay);
}

std::int64_t msOf(double serial) {
    return std::llround(serial * static_cast<double>(msPerDay));
}

} // namespace

TimeCheckLog readTimeChecks(SettingsFile& file, char decimalSeparator) {
    const std::string countText = file.readString(TimeChecksSection, CountKey, "0");
    const std::optional<std::int32_t> count = parseInteger(countText);
    if (!count || *count < 0)
        throw EConvertError("'" + countText + "' is not a valid integer value");
    // A key that the count names must be there: a missing one reads as an empty value.
    const auto real = [&](const std::string& key) {
        return parseReal(file.readString(TimeChecksSection, key, ""), decimalSeparator);
    };
    TimeCheckLog log;
    for (std::size_t n = 1; n <= static_cast<std::size_t>(*count); ++n) {
        TimeCheck check;
        check.pcMs = msOf(real(checkKey(n, "PC time")));
        check.trueMs = msOf(real(checkKey(n, "true time")));
        check.postedMs = real(checkKey(n, "posted millisecs"));
        // Files written before the time off was kept have none: no time off known.
        check.offMs =
            file.readReal(TimeChecksSection, checkKey(n, "off millisecs"), 0.0, decimalSeparator);
        log.checks.push_back(check);
    }
    log.postedMs = file.readReal(TimeChecksSection, PostedKey, 0.0, decimalSeparator);
    log.offMs = file.readReal(TimeChecksSection, OffKey, 0.0, decimalSeparator);
    log.offPostedMs = file.readReal(TimeChecksSection, OffPostedKey, 0.0, decimalSeparator);
    return log;
}

void writeTimeChecks(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator) {
    for (std::size_t i = 0; i < log.checks.size(); ++i) {
        const TimeCheck& check = log.checks[i];
        file.writeReal(TimeChecksSection, checkKey(i + 1, "PC time"), serialOf(check.pcMs),
                       decimalSeparator);
        file.writeReal(TimeChecksSection, checkKey(i + 1, "true time"), serialOf(check.trueMs),
                       decimalSeparator);
        file.writeReal(TimeChecksSection, checkKey(i + 1, "posted millisecs"), check.postedMs,
                       decimalSeparator);
        file.writeReal(TimeChecksSection, checkKey(i + 1, "off millisecs"), check.offMs,
                       decimalSeparator);
    }
    file.writeInteger(TimeChecksSection, CountKey, static_cast<std::int32_t>(log.checks.size()));
    writeRunningSums(file, log, decimalSeparator);
}

void writeRunningSums(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator) {
    file.writeReal(TimeChecksSection, PostedKey, log.postedMs, decimalSeparator);
    file.writeReal(TimeChecksSection, OffKey, log.offMs, decimalSeparator);
    file.writeReal(TimeChecksSection, OffPostedKey, log.offPostedMs, decimalSeparator);
}

} // namespace horavell
