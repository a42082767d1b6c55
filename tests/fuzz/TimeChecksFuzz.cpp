// Arbitrary bytes as the time checks: reading the "Time checks" section of a settings file
// either gives the settings file's errors or checks that are each valid, whose fit and list
// texts never fail, and which written back read back to the millisecond; and arbitrary checks,
// whatever their values, give a fit and texts without any overflow or error.
//
// Input: the first byte chooses. Even: the rest is a settings file's text. Odd: the rest is a
// list of checks, each 24 bytes (PC time and true time as 64-bit integers, the posted sum as a
// double).

#include "core/DriftFit.h"
#include "core/Errors.h"
#include "platform/linux/IniText.h"
#include "settings/SettingsFile.h"
#include "settings/TimeChecksSection.h"
#include "ui/TimeChecksText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace horavell;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A settings file held as its text, read and written by the Linux store's text rules.
class TextStore : public ProfileStore {
public:
    explicit TextStore(std::string text) : m_text(std::move(text)) {}

    std::optional<std::string> readString(const std::string&, const std::string& section,
                                          const std::string& key) override {
        return iniRead(m_text, section, key);
    }
    std::vector<ProfileEntry> readSection(const std::string&, const std::string& section) override {
        return iniSection(m_text, section);
    }
    bool write(const std::string&, const std::vector<ProfileChange>& changes) override {
        const std::optional<std::string> edited = iniApply(m_text, changes);
        if (edited) {
            m_text = *edited;
        }
        return edited.has_value();
    }

private:
    std::string m_text;
};

// The fit and the texts of any checks: they never fail, and what they give is finite.
void fitAndShow(const std::vector<TimeCheck>& checks) {
    const std::optional<DriftFit> fit = fitDrift(checks);
    if (fit) {
        check(std::isfinite(fit->msPerDay) && std::isfinite(fit->standardError) &&
              std::isfinite(fit->spanDays) && fit->farOff.size() == checks.size());
    }
    const LocaleSettings locale;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        check(!checkLine(checks[i], fit && fit->farOff[i], locale).empty());
    }
    try {
        check(!resultSentence(fit, checks.size(), locale).empty());
    } catch (const Error&) {
        // Only the rate of a drift beyond any double may fail, and no valid check gives one.
        check(false);
    }
}

void readWriteAndReadBack(const std::string& text) {
    TextStore store(text);
    SettingsFile file(store, "Horavell.ini");
    TimeCheckLog log;
    try {
        log = readTimeChecks(file, '.');
    } catch (const Error&) {
        return;
    }
    for (const TimeCheck& c : log.checks) {
        check(isValidCheck(c));
    }
    check(std::abs(log.postedMs) <= MaxPostedMs);
    fitAndShow(log.checks);

    writeTimeChecks(file, log, '.');
    file.commit();
    const TimeCheckLog again = readTimeChecks(file, '.');
    check(again.checks.size() == log.checks.size());
    for (std::size_t i = 0; i < log.checks.size(); ++i) {
        // Fifteen digits of a day count keep the millisecond up to the year 2173 and come
        // within one beyond it.
        check(std::llabs(again.checks[i].pcMs - log.checks[i].pcMs) <= 1);
        check(std::llabs(again.checks[i].trueMs - log.checks[i].trueMs) <= 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    if (data[0] % 2 == 0) {
        readWriteAndReadBack(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        return 0;
    }
    std::vector<TimeCheck> checks;
    constexpr std::size_t record = 2 * sizeof(std::int64_t) + sizeof(double);
    for (std::size_t at = 1; at + record <= size && checks.size() < 4000; at += record) {
        TimeCheck c;
        std::memcpy(&c.pcMs, data + at, sizeof c.pcMs);
        std::memcpy(&c.trueMs, data + at + 8, sizeof c.trueMs);
        std::memcpy(&c.postedMs, data + at + 16, sizeof c.postedMs);
        checks.push_back(c);
    }
    fitAndShow(checks);
    return 0;
}
