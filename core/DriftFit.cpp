#include "core/DriftFit.h"

#include "core/CheckedFloat.h"
#include "core/Correction.h"
#include "core/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace horavell {

namespace {

const double dayMs = static_cast<double>(msPerDay);
// Beyond this many standard deviations of a prediction a check counts as mistyped.
constexpr double farOffDeviations = 4.0;

struct Point {
    double days; // true time since the earliest check
    double ms;   // the clock's own offset
};

struct Line {
    double slope = 0.0;     // ms a day
    double intercept = 0.0; // ms at day 0
    double meanDays = 0.0;
    double spreadDays = 0.0; // the sum of squared distances from meanDays
    double sigmaMs = 0.0;    // one offset's standard deviation: scatter or reading precision
    std::size_t count = 0;
};

// The least-squares line through the points; nothing when they are fewer than two or all lie
// at one time.
std::optional<Line> fitLine(const std::vector<Point>& fitted) {
    if (fitted.size() < 2)
        return std::nullopt;
    Line line;
    line.count = fitted.size();
    const auto count = static_cast<double>(line.count);
    double sumDays = 0.0;
    double sumMs = 0.0;
    for (const Point& point : fitted) {
        sumDays += point.days;
        sumMs += point.ms;
    }
    line.meanDays = sumDays / count;
    const double meanMs = sumMs / count;
    double products = 0.0;
    for (const Point& point : fitted) {
        const double dx = point.days - line.meanDays;
        line.spreadDays += dx * dx;
        products += dx * (point.ms - meanMs);
    }
    if (line.spreadDays == 0.0)
        return std::nullopt;
    line.slope = products / line.spreadDays;
    line.intercept = meanMs - line.slope * line.meanDays;
    double squares = 0.0;
    for (const Point& point : fitted) {
        const double residual = point.ms - (line.intercept + line.slope * point.days);
        squares += residual * residual;
    }
    const double scatter = line.count > 2 ? std::sqrt(squares / (count - 2.0)) : 0.0;
    line.sigmaMs = std::max(scatter, CheckReadingErrorMs);
    return line;
}

// The sums of a set of points, from which the line through the set without any one of them
// follows at once: so that telling each check against all the others costs one pass over them,
// not one fit each. The points are taken about the means of all of them, which keeps the
// differences of the sums small.
struct Sums {
    double count = 0.0, days = 0.0, ms = 0.0, daysDays = 0.0, daysMs = 0.0, msMs = 0.0;

    void add(const Point& p, double sign) {
        count += sign;
        days += sign * p.days;
        ms += sign * p.ms;
        daysDays += sign * p.days * p.days;
        daysMs += sign * p.days * p.ms;
        msMs += sign * p.ms * p.ms;
    }
};

// How many standard deviations of a prediction from the others (`all` less `point`) `point`
// lies away; nothing when the others are fewer than two or lie at one time.
std::optional<double> deviationsOff(const Sums& all, const Point& point) {
    Sums others = all;
    others.add(point, -1.0);
    if (others.count < 2.0)
        return std::nullopt;
    const double meanDays = others.days / others.count;
    const double meanMs = others.ms / others.count;
    const double spreadDays = others.daysDays - others.days * meanDays;
    // Times that differ by rounding alone are one time.
    if (!(spreadDays > 1e-9 * std::max(others.daysDays, 1.0)))
        return std::nullopt;
    const double products = others.daysMs - others.days * meanMs;
    const double slope = products / spreadDays;
    const double squares = std::max(others.msMs - others.ms * meanMs - slope * products, 0.0);
    const double scatter = others.count > 2.0 ? std::sqrt(squares / (others.count - 2.0)) : 0.0;
    const double sigmaMs = std::max(scatter, CheckReadingErrorMs);
    const double dx = point.days - meanDays;
    const double predictionSigma =
        sigmaMs * std::sqrt(1.0 + 1.0 / others.count + dx * dx / spreadDays);
    const double predicted = meanMs + slope * dx;
    return std::abs(point.ms - predicted) / predictionSigma;
}

} // namespace

bool isValidCheck(const TimeCheck& check) {
    const auto inCalendar = [](std::int64_t ms) { return ms >= FirstCheckMs && ms < EndCheckMs; };
    return inCalendar(check.pcMs) && inCalendar(check.trueMs) &&
           std::abs(check.postedMs) <= MaxPostedMs;
}

// Within the ranges of a valid check, the difference and the offset are exact or nearly so and
// far from any overflow.
double ownOffsetMs(const TimeCheck& check) {
    return static_cast<double>(check.pcMs) - static_cast<double>(check.trueMs) - check.postedMs;
}

std::optional<DriftFit> fitDrift(const std::vector<TimeCheck>& checks) {
    if (checks.size() < 2 || !std::all_of(checks.begin(), checks.end(), isValidCheck))
        return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(
        checks.begin(), checks.end(),
        [](const TimeCheck& a, const TimeCheck& b) { return a.trueMs < b.trueMs; });
    const std::int64_t spanMs = latest->trueMs - earliest->trueMs;
    if (spanMs < FitMinimumSpanMs)
        return std::nullopt;

    std::vector<Point> points;
    for (const TimeCheck& check : checks)
        points.push_back(
            {static_cast<double>(check.trueMs - earliest->trueMs) / dayMs, ownOffsetMs(check)});

    DriftFit fit;
    fit.spanDays = static_cast<double>(spanMs) / dayMs;
    fit.farOff.assign(checks.size(), false);
    Point centre{0.0, 0.0};
    for (const Point& point : points) {
        centre.days += point.days / static_cast<double>(points.size());
        centre.ms += point.ms / static_cast<double>(points.size());
    }
    std::vector<Point> centred;
    Sums sums;
    for (const Point& point : points) {
        centred.push_back({point.days - centre.days, point.ms - centre.ms});
        sums.add(centred.back(), 1.0);
    }
    for (std::size_t remaining = checks.size(); remaining >= 3; --remaining) {
        std::optional<std::size_t> worst;
        double worstDeviations = farOffDeviations;
        for (std::size_t i = 0; i < centred.size(); ++i) {
            if (fit.farOff[i])
                continue;
            const std::optional<double> off = deviationsOff(sums, centred[i]);
            if (off && *off > worstDeviations) {
                worst = i;
                worstDeviations = *off;
            }
        }
        if (!worst)
            break;
        fit.farOff[*worst] = true;
        sums.add(centred[*worst], -1.0);
    }

    // The line runs through every check, the far-off ones too, until the user removes them.
    const Line line = *fitLine(points);
    fit.msPerDay = line.slope;
    fit.standardError = line.sigmaMs / std::sqrt(line.spreadDays);
    return fit;
}

double DriftToTweak(double driftMsPerDay) {
    return checkedDivide(-driftMsPerDay * TweakInterval, 1440.0);
}

} // namespace horavell
