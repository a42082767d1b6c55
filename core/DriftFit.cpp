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

// How many standard deviations of a prediction from the others the point at `i` lies away.
std::optional<double> deviationsOff(const std::vector<Point>& points,
                                    const std::vector<bool>& skipped, std::size_t i) {
    std::vector<Point> rest;
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (j != i && !skipped[j])
            rest.push_back(points[j]);
    }
    const std::optional<Line> others = fitLine(rest);
    if (!others)
        return std::nullopt;
    const double dx = points[i].days - others->meanDays;
    const double predictionSigma =
        others->sigmaMs *
        std::sqrt(1.0 + 1.0 / static_cast<double>(others->count) + dx * dx / others->spreadDays);
    const double predicted = others->intercept + others->slope * points[i].days;
    return std::abs(points[i].ms - predicted) / predictionSigma;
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
    for (std::size_t remaining = checks.size(); remaining >= 3; --remaining) {
        std::optional<std::size_t> worst;
        double worstDeviations = farOffDeviations;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (fit.farOff[i])
                continue;
            const std::optional<double> off = deviationsOff(points, fit.farOff, i);
            if (off && *off > worstDeviations) {
                worst = i;
                worstDeviations = *off;
            }
        }
        if (!worst)
            break;
        fit.farOff[*worst] = true;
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
