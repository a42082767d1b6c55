#include "core/DriftFit.h"

#include "core/CheckedFloat.h"
#include "core/Correction.h"
#include "core/DateTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace horavell {

namespace {

const double dayMs = static_cast<double>(msPerDay);
// Beyond this many standard deviations of a prediction a check counts as mistyped.
constexpr double farOffDeviations = 4.0;

struct Point {
    double days;    // true time since the earliest check
    double offDays; // time off since the first check noted
    double ms;      // the clock's own offset
    double errorMs; // how well it is known
};

// The fit in coordinates taken about the means of the points fitted: the offset is the mean
// offset plus each rate times its time's distance from that time's mean.
struct Fit {
    bool twoRates = false;
    std::array<double, 2> means{}; // running time (all the time with one rate), time off
    double meanMs = 0.0;
    std::array<double, 2> slopes{};                 // ms a day: running (or all the time), off
    std::array<std::array<double, 2>, 2> inverse{}; // of the sums of products of the distances
    double sigmaMs = 0.0; // one offset's standard deviation: scatter or reading precision
    std::size_t count = 0;
};

std::array<double, 2> timesOf(const Point& point, bool twoRates) {
    if (twoRates)
        return {point.days - point.offDays, point.offDays};
    return {point.days, 0.0};
}

double predicted(const Fit& fit, const Point& point) {
    const std::array<double, 2> times = timesOf(point, fit.twoRates);
    return fit.meanMs + fit.slopes[0] * (times[0] - fit.means[0]) +
           fit.slopes[1] * (times[1] - fit.means[1]);
}

// The least-squares fit through the points with one rate or two; nothing when the points do not
// determine it (fewer than the rates and one, all at one time, or times off that go with the
// running times).
std::optional<Fit> fitPoints(const std::vector<Point>& fitted, bool twoRates) {
    const std::size_t parameters = twoRates ? 3 : 2;
    if (fitted.size() < parameters)
        return std::nullopt;
    Fit fit;
    fit.twoRates = twoRates;
    fit.count = fitted.size();
    const auto count = static_cast<double>(fit.count);
    for (const Point& point : fitted) {
        const std::array<double, 2> times = timesOf(point, twoRates);
        fit.means[0] += times[0] / count;
        fit.means[1] += times[1] / count;
        fit.meanMs += point.ms / count;
    }
    double sxx = 0.0, sxo = 0.0, soo = 0.0, sxy = 0.0, soy = 0.0;
    for (const Point& point : fitted) {
        const std::array<double, 2> times = timesOf(point, twoRates);
        const double dx = times[0] - fit.means[0];
        const double dof = times[1] - fit.means[1];
        const double dy = point.ms - fit.meanMs;
        sxx += dx * dx;
        sxo += dx * dof;
        soo += dof * dof;
        sxy += dx * dy;
        soy += dof * dy;
    }
    if (!twoRates) {
        if (sxx == 0.0)
            return std::nullopt;
        fit.inverse[0][0] = 1.0 / sxx;
        fit.slopes[0] = sxy / sxx;
    } else {
        // Nearly the same share of time off at every check leaves the two rates undetermined.
        const double determinant = sxx * soo - sxo * sxo;
        if (!(determinant > 1e-9 * sxx * soo))
            return std::nullopt;
        fit.inverse = {
            {{soo / determinant, -sxo / determinant}, {-sxo / determinant, sxx / determinant}}};
        fit.slopes[0] = fit.inverse[0][0] * sxy + fit.inverse[0][1] * soy;
        fit.slopes[1] = fit.inverse[1][0] * sxy + fit.inverse[1][1] * soy;
    }
    double squares = 0.0;
    for (const Point& point : fitted) {
        const double residual = point.ms - predicted(fit, point);
        squares += residual * residual;
    }
    const double scatter = fit.count > parameters
                               ? std::sqrt(squares / (count - static_cast<double>(parameters)))
                               : 0.0;
    double precision = 0.0;
    for (const Point& point : fitted)
        precision += point.errorMs * point.errorMs / count;
    fit.sigmaMs = std::max(scatter, std::sqrt(precision));
    return fit;
}

// Two rates where the points' time off varies enough and they tell the two apart, else one.
std::optional<Fit> fitPoints(const std::vector<Point>& fitted) {
    const auto [least, most] =
        std::minmax_element(fitted.begin(), fitted.end(),
                            [](const Point& a, const Point& b) { return a.offDays < b.offDays; });
    if (least != fitted.end() && (most->offDays - least->offDays) * dayMs >= FitMinimumOffSpreadMs)
        if (std::optional<Fit> fit = fitPoints(fitted, true))
            return fit;
    return fitPoints(fitted, false);
}

// The standard deviation of the fit's prediction at `point`, for one offset measured there.
double predictionSigma(const Fit& fit, const Point& point) {
    const std::array<double, 2> times = timesOf(point, fit.twoRates);
    const double d0 = times[0] - fit.means[0];
    const double d1 = times[1] - fit.means[1];
    const double spread = d0 * (fit.inverse[0][0] * d0 + fit.inverse[0][1] * d1) +
                          d1 * (fit.inverse[1][0] * d0 + fit.inverse[1][1] * d1);
    return fit.sigmaMs * std::sqrt(1.0 + 1.0 / static_cast<double>(fit.count) + spread);
}

// How many standard deviations of a prediction from the others the point at `i` lies away.
std::optional<double> deviationsOff(const std::vector<Point>& points,
                                    const std::vector<bool>& skipped, std::size_t i) {
    std::vector<Point> rest;
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (j != i && !skipped[j])
            rest.push_back(points[j]);
    }
    const std::optional<Fit> others = fitPoints(rest);
    if (!others)
        return std::nullopt;
    return std::abs(points[i].ms - predicted(*others, points[i])) /
           predictionSigma(*others, points[i]);
}

} // namespace

void noteTimeCheck(TimeCheckLog& log, std::int64_t pcMs, std::int64_t trueMs, double errorMs) {
    if (log.checks.empty()) {
        log.postedMs = 0.0;
        log.offMs = 0.0;
        log.offPostedMs = 0.0;
    }
    log.checks.push_back({pcMs, trueMs, log.postedMs, log.offMs, errorMs});
}

double ownOffsetMs(const TimeCheck& check) {
    return static_cast<double>(check.pcMs - check.trueMs) - check.postedMs;
}

std::optional<DriftFit> fitDrift(const std::vector<TimeCheck>& checks) {
    if (checks.size() < 2)
        return std::nullopt;
    const auto [earliest, latest] = std::minmax_element(
        checks.begin(), checks.end(),
        [](const TimeCheck& a, const TimeCheck& b) { return a.trueMs < b.trueMs; });
    const std::int64_t spanMs = latest->trueMs - earliest->trueMs;
    if (spanMs < FitMinimumSpanMs)
        return std::nullopt;

    std::vector<Point> points;
    for (const TimeCheck& check : checks)
        points.push_back({static_cast<double>(check.trueMs - earliest->trueMs) / dayMs,
                          check.offMs / dayMs, ownOffsetMs(check), check.errorMs});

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
    const Fit all = *fitPoints(points);
    fit.msPerDay = all.slopes[0];
    fit.standardError = all.sigmaMs * std::sqrt(all.inverse[0][0]);
    if (all.twoRates)
        fit.off = Drift{all.slopes[1], all.sigmaMs * std::sqrt(all.inverse[1][1])};
    return fit;
}

std::optional<double> measuredOffTweak(const std::vector<TimeCheck>& checks) {
    const std::optional<DriftFit> fit = fitDrift(checks);
    if (!fit || !fit->off || !(fit->off->standardError <= OffDriftMeasuredErrorMs))
        return std::nullopt;
    return DriftToTweak(fit->off->msPerDay);
}

double DriftToTweak(double driftMsPerDay) {
    return checkedDivide(-driftMsPerDay * TweakInterval, 1440.0);
}

} // namespace horavell
