#include "settings/TimeChecksSection.h"

#include "core/AsciiCase.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "settings/SettingsFile.h"
#include "settings/ValueText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace horavell {

namespace {

constexpr char CountKey[] = "Count";
constexpr char PostedKey[] = "Posted millisecs";
constexpr char OffKey[] = "Off millisecs";
constexpr char OffPostedKey[] = "Off posted millisecs";
constexpr char ServerKey[] = "Server";
constexpr char DailyServerCheckKey[] = "Daily server check";
// The longest server name kept: a host name is at most 253 characters, a port 6 more.
constexpr std::size_t longestServerName = 260;

std::string checkKey(std::size_t number, const char* what) {
    return "Check " + std::to_string(number) + " " + what;
}

// Local date-times are kept as the file's other date-times are, days since 30 December 1899.
// Fifteen significant digits give back the millisecond for every date before the year 2173.
double serialOf(std::int64_t ms) {
    return static_cast<double>(ms) / static_cast<double>(msPerDay);
}

std::string lowerAsciiText(std::string text) {
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

// The section as the file holds it, its keys matched without regard to ASCII case as the store
// matches them; read once, so that a load of many checks reads the file once.
class SectionValues {
public:
    SectionValues(SettingsFile& file, char decimalSeparator) : m_separator(decimalSeparator) {
        for (ProfileEntry& entry : file.readSection(TimeChecksSection))
            m_values.emplace(lowerAsciiText(std::move(entry.key)), std::move(entry.value));
    }

    std::optional<std::string> text(const std::string& key) const {
        const auto found = m_values.find(lowerAsciiText(key));
        return found == m_values.end() ? std::nullopt : std::optional(found->second);
    }
    // A key that the count names must be there: a missing one reads as an empty value.
    double real(const std::string& key) const {
        return parseReal(text(key).value_or(""), m_separator);
    }
    // A date-time of a check, in ms; one outside the calendar is not one the program wrote.
    std::int64_t dateTime(const std::string& key) const {
        const double serial = real(key);
        const double ms = std::round(serial * static_cast<double>(msPerDay));
        if (!(ms >= static_cast<double>(FirstCheckMs) && ms < static_cast<double>(EndCheckMs)))
            throw EConvertError("'" + text(key).value_or("") + "' is not a valid date and time");
        return static_cast<std::int64_t>(ms);
    }
    // A sum of corrections, in ms.
    double posted(const std::string& key) const {
        const double ms = real(key);
        if (!(std::abs(ms) <= MaxPostedMs))
            throw EConvertError("'" + text(key).value_or("") + "' is not a valid posted sum");
        return ms;
    }
    // How well a check is known, in ms; a check of files written before the errors were kept was
    // read by hand.
    double error(const std::string& key) const {
        if (!text(key))
            return CheckReadingErrorMs;
        const double ms = real(key);
        if (!(ms > 0.0 && ms <= MaxPostedMs))
            throw EConvertError("'" + text(key).value_or("") + "' is not a valid error");
        return ms;
    }
    // A time server's name as the user typed it: printable, of a host name's length.
    std::string serverName(const std::string& key) const {
        const std::string name = text(key).value_or("");
        const bool printable = std::all_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) >= ' ' && c != 0x7f;
        });
        if (name.size() > longestServerName || !printable)
            throw EConvertError("'" + name + "' is not a valid time server");
        return name;
    }
    // A time off, in ms; files written before the time off was kept have none: 0.
    double timeOff(const std::string& key) const {
        if (!text(key))
            return 0.0;
        const double ms = real(key);
        if (!(ms >= 0.0 && ms <= MaxPostedMs))
            throw EConvertError("'" + text(key).value_or("") + "' is not a valid time off");
        return ms;
    }

private:
    char m_separator;
    std::map<std::string, std::string> m_values;
};

} // namespace

TimeCheckLog readTimeChecks(SettingsFile& file, char decimalSeparator) {
    const SectionValues section(file, decimalSeparator);
    const std::string countText = section.text(CountKey).value_or("0");
    const std::optional<std::int32_t> count = parseInteger(countText);
    if (!count || *count < 0)
        throw EConvertError("'" + countText + "' is not a valid integer value");
    TimeCheckLog log;
    for (std::size_t n = 1; n <= static_cast<std::size_t>(*count); ++n) {
        TimeCheck check;
        check.pcMs = section.dateTime(checkKey(n, "PC time"));
        check.trueMs = section.dateTime(checkKey(n, "true time"));
        check.postedMs = section.posted(checkKey(n, "posted millisecs"));
        check.offMs = section.timeOff(checkKey(n, "off millisecs"));
        check.errorMs = section.error(checkKey(n, "error millisecs"));
        check.server = section.serverName(checkKey(n, "server"));
        log.checks.push_back(check);
    }
    log.postedMs = section.text(PostedKey) ? section.posted(PostedKey) : 0.0;
    log.offMs = section.timeOff(OffKey);
    log.offPostedMs = section.text(OffPostedKey) ? section.posted(OffPostedKey) : 0.0;
    log.server = section.serverName(ServerKey);
    log.dailyServerCheck = readFlag(section.text(DailyServerCheckKey).value_or(""), false);
    return log;
}

void writeTimeChecks(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator) {
    std::vector<ProfileEntry> entries;
    entries.reserve(4 * log.checks.size() + 4);
    const auto real = [&](std::string key, double value) {
        entries.push_back({std::move(key), formatReal(value, decimalSeparator)});
    };
    for (std::size_t i = 0; i < log.checks.size(); ++i) {
        const TimeCheck& check = log.checks[i];
        real(checkKey(i + 1, "PC time"), serialOf(check.pcMs));
        real(checkKey(i + 1, "true time"), serialOf(check.trueMs));
        real(checkKey(i + 1, "posted millisecs"), check.postedMs);
        real(checkKey(i + 1, "off millisecs"), check.offMs);
        // A check read by hand keeps the section as it was before time servers.
        if (!check.server.empty()) {
            real(checkKey(i + 1, "error millisecs"), check.errorMs);
            entries.push_back({checkKey(i + 1, "server"), check.server});
        }
    }
    entries.push_back({CountKey, formatInteger(static_cast<std::int32_t>(log.checks.size()))});
    real(PostedKey, log.postedMs);
    real(OffKey, log.offMs);
    real(OffPostedKey, log.offPostedMs);
    if (!log.server.empty())
        entries.push_back({ServerKey, log.server});
    if (log.dailyServerCheck)
        entries.push_back({DailyServerCheckKey, formatFlag(true)});
    file.writeSection(TimeChecksSection, std::move(entries));
}

void writeRunningSums(SettingsFile& file, const TimeCheckLog& log, char decimalSeparator) {
    file.writeReal(TimeChecksSection, PostedKey, log.postedMs, decimalSeparator);
    file.writeReal(TimeChecksSection, OffKey, log.offMs, decimalSeparator);
    file.writeReal(TimeChecksSection, OffPostedKey, log.offPostedMs, decimalSeparator);
}

} // namespace horavell
