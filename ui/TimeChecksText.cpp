/*
 * Converts between the time checks' millisecond values and the text the user types and reads. On
 * the way in, parseTrueTime walks the typed text with a small cursor, Reader, and yields
 * milliseconds since 30 December 1899 or raises EConvertError. On the way out, the list line, the
 * result sentence, the picture's labels and the server message are put together from a check or a
 * drift fit. Drift arrives in milliseconds a day and is shown as seconds a day, or through
 * DriftToTweak as milliseconds every 20 minutes. No state is kept between calls: separators and
 * designators come from the LocaleSettings passed in.
 */
#include "ui/TimeChecksText.h"

#include "core/AsciiCase.h"
#include "core/Correction.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/TimeText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace horavell {

namespace {

// serialEpochDays is the day count of 30 December 1899 from 1 January 1970.
constexpr std::int64_t epochShiftMs = -serialEpochDays * msPerDay;

// `value` with `decimals` digits after the mark, in any process locale.
std::string fixed(double value, int decimals, char decimalSeparator) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    std::string text(buffer.data(), result.ptr);
    // std::to_chars writes '.' in every process locale and no grouping marks, so this replacement
    // can touch the decimal mark alone.
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

// A reader over the typed text; each step takes what it reads.
class Reader {
public:
    // Keeps a view, not a copy, so the text must outlive the reader.
    explicit Reader(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }
    void skipBlanks() {
        while (!atEnd() && m_text[m_at] == ' ')
            ++m_at;
    }
    // Takes at most maxDigits digits and leaves further ones for the next step. A failed read does
    // not give its digits back: a caller that wants to try something else must rewind. The callers
    // ask for four digits at most, so the int cannot overflow.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits) {
        std::size_t digits = 0;
        int value = 0;
        while (!atEnd() && digits < maxDigits && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            value = value * 10 + (m_text[m_at] - '0');
            ++m_at;
            ++digits;
        }
        if (digits < minDigits)
            return std::nullopt;
        return value;
    }
    // An empty mark is refused because it would match anywhere without moving on; with an empty
    // locale separator, separator() thus falls through to ":".
    bool take(std::string_view mark) {
        if (mark.empty() || m_text.substr(m_at, mark.size()) != mark)
            return false;
        m_at += mark.size();
        return true;
    }
    // Refusing an empty word matters for locales without AM and PM designators: otherwise each
    // time would count as AM, and 14:05:30 would fail the check for hours of 1 to 12.
    bool takeIgnoringCase(std::string_view word) {
        if (word.empty() || !equalsIgnoringAsciiCase(m_text.substr(m_at, word.size()), word))
            return false;
        m_at += word.size();
        return true;
    }
    // The time separator: the locale's, or ":".
    bool separator(const LocaleSettings& locale) { return take(locale.timeSeparator) || take(":"); }
    std::size_t at() const { return m_at; }
    void rewind(std::size_t at) { m_at = at; }

private:
    std::string_view m_text;
    // Moves forward only past characters that were matched, so it stays within the text's length,
    // as substr requires.
    std::size_t m_at = 0;
};

// A time of day on the 24-hour scale, the hour already converted from AM or PM.
struct ClockTime {
    int hour, minute, second;
};

std::optional<ClockTime> readClockTime(Reader& in, const LocaleSettings& locale) {
    const auto hour = in.number(1, 2);
    if (!hour || !in.separator(locale))
        return std::nullopt;
    const auto minute = in.number(1, 2);
    if (!minute || !in.separator(locale))
        return std::nullopt;
    const auto second = in.number(1, 2);
    // The hour is not checked yet, since its range depends on whether a designator follows.
    if (!second || *minute > 59 || *second > 59)
        return std::nullopt;
    in.skipBlanks();
    int h = *hour;
    const bool am = in.takeIgnoringCase(locale.amDesignator);
    const bool pm = !am && in.takeIgnoringCase(locale.pmDesignator);
    if (am || pm) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 first, so 12 AM gives 0, 12 PM gives 12 and 2 PM gives 14.
        h = h % 12 + (pm ? 12 : 0);
    } else if (h > 23) {
        return std::nullopt;
    }
    return ClockTime{h, *minute, *second};
}

// A date as YYYY-MM-DD, in whole days since 30 December 1899.
std::optional<std::int64_t> readDateDays(Reader& in) {
    const auto year = in.number(4, 4);
    if (!year || !in.take("-"))
        return std::nullopt;
    const auto month = in.number(1, 2);
    if (!month || !in.take("-"))
        return std::nullopt;
    const auto day = in.number(1, 2);
    // The order counts: the month is known to be 1 to 12 before lastDayOfMonth gets it, and the
    // day to be positive before the cast to unsigned. 2026-02-30 fails on the last condition, as
    // that month ends on the 28th.
    if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
        static_cast<unsigned>(*day) > lastDayOfMonth(*year, static_cast<unsigned>(*month)))
        return std::nullopt;
    return daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) -
           serialEpochDays;
}

// Whether the text goes on with a date: four digits and "-".
bool dateFollows(Reader& in) {
    // Looks ahead only: the position is restored either way, so the date or the time is then read
    // from its first digit. "14:05:30" stops after two digits and is left to readClockTime.
    const std::size_t start = in.at();
    const bool follows = in.number(4, 4) && in.take("-");
    in.rewind(start);
    return follows;
}

std::string plural(long long count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

} // namespace

std::int64_t checkMsOf(const SystemTime& local) {
    return msSinceUnixEpoch(local) + epochShiftMs;
}

// Floor division keeps the time of day from 0 to msPerDay - 1 before 1970 too: a unixMs of -1
// becomes day -1 with 86,399,999 ms, the last millisecond of 31 December 1969.
SystemTime recordOfCheckMs(std::int64_t ms) {
    const std::int64_t unixMs = ms - epochShiftMs;
    const std::int64_t days = floorDiv(unixMs, msPerDay);
    return systemTimeFromDays(days, unixMs - days * msPerDay);
}

std::int64_t parseTrueTime(std::string_view text, std::int64_t pcMs, const LocaleSettings& locale) {
    const auto invalid = [&] {
        const SystemTime example{2026, 1, 0, 1, 14, 5, 30, 0};
        return EConvertError("'" + std::string(text) + "' is not a valid time; type it as " +
                             LongTimeText(example, locale) + " or 2026-01-01 " +
                             LongTimeText(example, locale));
    };
    Reader in(text);
    in.skipBlanks();
    std::optional<std::int64_t> dateDays;
    if (dateFollows(in)) {
        // Once the text starts like a date, a bad date is an error; it is not tried again as a
        // time.
        dateDays = readDateDays(in);
        if (!dateDays)
            throw invalid();
        in.skipBlanks();
    }
    const std::optional<ClockTime> time = readClockTime(in, locale);
    in.skipBlanks();
    // Leftover text is refused, so "14:05:300" fails: the seconds take "30" and a "0" remains.
    if (!time || !in.atEnd())
        throw invalid();
    // For 14:05:30 this gives 50,730 seconds, or 50,730,000 ms.
    const std::int64_t msOfDay = ((time->hour * 60 + time->minute) * 60 + time->second) * 1000LL;
    if (dateDays)
        return *dateDays * msPerDay + msOfDay;
    // With the PC at 23:59:58 and 00:00:03 typed, the PC's own day puts the time 86,395 s back but
    // the next day only 5 s ahead, so the next day is taken.
    const std::int64_t pcDay = floorDiv(pcMs, msPerDay);
    std::int64_t best = pcDay * msPerDay + msOfDay;
    for (const std::int64_t day : {pcDay - 1, pcDay + 1}) {
        const std::int64_t candidate = day * msPerDay + msOfDay;
        // The strict comparison keeps the PC's own day when two days are equally near, twelve
        // hours to either side.
        if (std::llabs(candidate - pcMs) < std::llabs(best - pcMs))
            best = candidate;
    }
    return best;
}

std::string checkLine(const TimeCheck& check, bool farOff, const LocaleSettings& locale) {
    // Must come before the conversions below, which turn both times into calendar records.
    if (!isValidCheck(check))
        return "a check outside the calendar: remove it";
    const SystemTime pc = recordOfCheckMs(check.pcMs);
    const SystemTime truth = recordOfCheckMs(check.trueMs);
    // The difference of the two times as the line shows them, to the tenth.
    const double aheadS =
        static_cast<double>(floorDiv(check.pcMs, 100) - floorDiv(check.trueMs, 100)) / 10.0;
    // The PC time to the tenth, as the difference; a true time read by hand is whole seconds.
    const std::string trueTime =
        check.server.empty() ? LongTimeText(truth, locale) : LongTimeTextInTenths(truth, locale);
    // The difference is taken between times already cut to tenths, so it agrees with what the line
    // shows: 5,290 ms against 40 ms reads as 5.2 less 0.0, hence "+5.2 s", though the exact
    // difference is 5.25 s. Equal tenths show as "+0.0 s".
    std::string line = isoDateText(truth) + "   " + LongTimeTextInTenths(pc, locale) + "   " +
                       trueTime + "   " + (aheadS < 0 ? "" : "+") +
                       fixed(aheadS, 1, locale.decimalSeparator) + " s";
    if (!check.server.empty())
        line += "   server";
    if (farOff)
        line += "   far off the line: mistyped?";
    return line;
}

namespace {

// The word carries the sign, so the number is shown without one: -1500 ms a day with an error of
// 36 reads "loses 1.50 s a day (+/- 0.04 s a day)". A drift of zero counts as a gain.
std::string driftText(const Drift& drift, char mark) {
    return std::string(drift.msPerDay < 0 ? "loses " : "gains ") +
           fixed(std::abs(drift.msPerDay) / 1000.0, 2, mark) + " s a day (+/- " +
           fixed(drift.standardError / 1000.0, 2, mark) + " s a day)";
}

// Whether the checks are enough: the rate known to within a step of the slider (1 ms every 20
// minutes, 72 ms a day), finer than any calibration the slider can hold.
std::string verdict(const Drift& running) {
    // An error of 72 ms a day converts to 1 ms every 20 minutes and is just enough; 144 converts
    // to 2 and is not.
    return std::abs(DriftToTweak(running.standardError)) <= 1.0
               ? " Enough checks: the rate is known to within a step of the slider."
               : " Not enough checks yet: note more on later days, until the rate is known to "
                 "within a step of the slider.";
}

// The checks tell the drift while running from the drift while the PC is off or asleep.
std::string twoRateSentence(const DriftFit& fit, std::size_t checks, char mark) {
    // The caller must have made sure that fit.off is set.
    const Drift& off = *fit.off;
    std::string sentence =
        "Without correction your computer's clock " +
        driftText({fit.msPerDay, fit.standardError}, mark) + " while running and " +
        driftText(off, mark) + " while off (" + plural(static_cast<long long>(checks), "check") +
        " over " + plural(std::llround(fit.spanDays), "day") +
        "). The rates that correct it: " + fixed(DriftToTweak(fit.msPerDay), 3, mark) +
        " ms every 20 minutes while running, " + fixed(DriftToTweak(off.msPerDay), 3, mark) +
        " ms while off" +
        (off.standardError <= OffDriftMeasuredErrorMs
             ? ", made up at each start."
             : ", not yet used: note more checks after a night off.") +
        verdict({fit.msPerDay, fit.standardError});
    if (std::find(fit.farOff.begin(), fit.farOff.end(), true) != fit.farOff.end())
        sentence += " A check far off the line was probably mistyped: remove it.";
    return sentence;
}

} // namespace

std::string resultSentence(const std::optional<DriftFit>& fit, std::size_t checks,
                           const LocaleSettings& locale) {
    // Without a fit the text depends only on whether a first check exists; several checks that are
    // too close together still get the second wording.
    if (!fit) {
        return checks == 0 ? "Type over the PC time the time a good clock will show a few seconds "
                             "from now, and press Note when it shows it. Note more checks on later "
                             "days."
                           : "Note another check a day or more after the first to see how "
                             "your clock drifts.";
    }
    const char mark = locale.decimalSeparator;
    const double tweak = DriftToTweak(fit->msPerDay);
    // A separate drift for the time off needs a sentence with two rates; the one below covers a
    // single rate.
    if (fit->off)
        return twoRateSentence(*fit, checks, mark);
    // The span is rounded to whole days, halves upwards, before the plural is chosen: 1.4 days
    // reads "1 day" and 1.5 reads "2 days".
    std::string sentence = std::string("Without correction your computer's clock ") +
                           (fit->msPerDay < 0 ? "loses " : "gains ") +
                           fixed(std::abs(fit->msPerDay) / 1000.0, 2, mark) + " s a day (+/- " +
                           fixed(fit->standardError / 1000.0, 2, mark) + " s a day, " +
                           plural(static_cast<long long>(checks), "check") + " over " +
                           plural(std::llround(fit->spanDays), "day") +
                           "). The rate that corrects it: " + fixed(tweak, 3, mark) +
                           " ms every 20 minutes." + verdict({fit->msPerDay, fit->standardError});
    if (std::find(fit->farOff.begin(), fit->farOff.end(), true) != fit->farOff.end())
        sentence += " A check far off the line was probably mistyped: remove it.";
    return sentence;
}

namespace {

// Seconds with their sign, as the offsets of the list show them.
std::string signedSeconds(double ms, char mark) {
    // Only the plus has to be added, since a negative number brings its own minus: 1234 ms gives
    // "+1.23 s" and -500 gives "-0.50 s".
    return (ms < 0 ? "" : "+") + fixed(ms / 1000.0, 2, mark) + " s";
}

} // namespace

std::string driftScaleText(double topOffsetMs, double bottomOffsetMs, std::int64_t firstMs,
                           std::int64_t lastMs, const LocaleSettings& locale) {
    const char mark = locale.decimalSeparator;
    return "Own offset: top " + signedSeconds(topOffsetMs, mark) + ", bottom " +
           signedSeconds(bottomOffsetMs, mark) + "; " + isoDateText(recordOfCheckMs(firstMs)) +
           " to " + isoDateText(recordOfCheckMs(lastMs));
}

std::string driftPictureName(const std::optional<DriftFit>& fit, std::size_t checks,
                             const LocaleSettings& locale) {
    const std::string count = plural(static_cast<long long>(checks), "check");
    if (!fit)
        return "Picture of the clock's drift: " + count + ", no drift yet";
    // Names the running drift alone, even when the fit also has one for the time off.
    return "Picture of the clock's drift: " + count + ", the clock " +
           (fit->msPerDay < 0 ? "loses " : "gains ") +
           fixed(std::abs(fit->msPerDay) / 1000.0, 2, locale.decimalSeparator) + " s a day";
}

std::string serverRateMessage(double rate, double error, double inForce,
                              const LocaleSettings& locale) {
    const char mark = locale.decimalSeparator;
    // The three figures are already in milliseconds every 20 minutes and are printed without
    // conversion. The closing words quote captions of the program's windows, so they have to
    // change along with those.
    return "The time checks, with today's from the time server, now give a rate of " +
           fixed(rate, 3, mark) + " ms every 20 minutes (+/- " + fixed(error, 3, mark) +
           "), where " + fixed(inForce, 3, mark) +
           " is in force. To use it, open Tweak..., Calibrate and Time checks..., press Use "
           "this rate, then OK.";
}

} // namespace horavell
