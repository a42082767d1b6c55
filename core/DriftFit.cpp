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
    double runDays; // true time running since the earliest check (less the time off)
    double offDays; // time off since the first check noted
    double ms;      // the clock's own offset
    double errorMs; // how well it is known
    // Relative to a check read by hand, whose weight is exactly 1.
    double weight() const {
        const double relative = CheckReadingErrorMs / errorMs;
        return relative * relative;
    }
};

// The sums of a set of points, from which the fit through the set without any one of them
// follows at once: so that telling each check against all the others costs one pass over them,
// not one fit each. The points are taken about the means of all of them, which keeps the
// differences of the sums small.
struct Sums {
    double count = 0.0; // of the points themselves
    double weight = 0.0, run = 0.0, off = 0.0, ms = 0.0;
    double runRun = 0.0, runOff = 0.0, offOff = 0.0, runMs = 0.0, offMs = 0.0, msMs = 0.0;

    void add(const Point& p, double sign) {
        const double w = sign * p.weight();
        count += sign;
        weight += w;
        run += w * p.runDays;
        off += w * p.offDays;
        ms += w * p.ms;
        runRun += w * p.runDays * p.runDays;
        runOff += w * p.runDays * p.offDays;
        offOff += w * p.offDays * p.offDays;
        runMs += w * p.runDays * p.ms;
        offMs += w * p.offDays * p.ms;
        msMs += w * p.ms * p.ms;
    }
};

// Each sum but `count` weighs every point by the inverse square of its error, relative to a
// check read by hand: a time server's check counts for as much as a few hundred of those.
// A fit in coordinates taken about the means of the points fitted: the offset is the mean offset
// plus each rate times its time's distance from that time's mean. With one rate the time is all
// the time, running or off; with two, the time running and the time off.
struct Fit {
    bool twoRates = false;
    std::array<double, 2> means{};
    double meanMs = 0.0;
    std::array<double, 2> slopes{}; // ms a day
    std::array<std::array<double, 2>, 2>
        inverse{}; // of the weighted sums of the distances' products
    // How much wider than their errors the checks scatter about the fit, at least 1: the errors
    // of the rates and the predictions grow by it.
    double scale = 1.0;
    double weight = 0.0; // the weights' sum
};

std::array<double, 2> timesOf(const Point& point, bool twoRates) {
    if (twoRates)
        return {point.runDays, point.offDays};
    return {point.runDays + point.offDays, 0.0};
}

// The least-squares fit with one rate or two; nothing when the points do not determine it (fewer
// than the rates and one, all at one time, or times off that go with the running times).
std::optional<Fit> fitOf(const Sums& sums, bool twoRates) {
    const double parameters = twoRates ? 3.0 : 2.0;
    if (sums.count < parameters)
        return std::nullopt;
    Fit fit;
    fit.twoRates = twoRates;
    fit.weight = sums.weight;
    const double meanRun = sums.run / sums.weight;
    const double meanOff = sums.off / sums.weight;
    fit.meanMs = sums.ms / sums.weight;
    const double rr = sums.runRun - sums.run * meanRun;
    const double ro = sums.runOff - sums.run * meanOff;
    const double oo = sums.offOff - sums.off * meanOff;
    const double rm = sums.runMs - sums.run * fit.meanMs;
    const double om = sums.offMs - sums.off * fit.meanMs;
    const double mm = sums.msMs - sums.ms * fit.meanMs;
    double explained = 0.0;
    if (!twoRates) {
        const double spread = rr + 2.0 * ro + oo;
        const double products = rm + om;
        // Times that differ by rounding alone are one time.
        if (!(spread > 1e-9 * std::max(sums.runRun + sums.offOff, 1.0)))
            return std::nullopt;
        fit.means = {meanRun + meanOff, 0.0};
        fit.inverse[0][0] = 1.0 / spread;
        fit.slopes[0] = products / spread;
        explained = fit.slopes[0] * products;
    } else {
        // Nearly the same share of time off at every check leaves the two rates undetermined.
        const double determinant = rr * oo - ro * ro;
        if (!(determinant > 1e-9 * rr * oo))
            return std::nullopt;
        fit.means = {meanRun, meanOff};
        fit.inverse = {
            {{oo / determinant, -ro / determinant}, {-ro / determinant, rr / determinant}}};
        fit.slopes[0] = fit.inverse[0][0] * rm + fit.inverse[0][1] * om;
        fit.slopes[1] = fit.inverse[1][0] * rm + fit.inverse[1][1] * om;
        explained = fit.slopes[0] * rm + fit.slopes[1] * om;
    }
    // The weighted squares of the residuals: as many as the degrees of freedom where the checks
    // scatter as their errors say.
    const double squares =
        std::max(mm - explained, 0.0) / (CheckReadingErrorMs * CheckReadingErrorMs);
    if (sums.count > parameters)
        fit.scale = std::max(1.0, std::sqrt(squares / (sums.count - parameters)));
    return fit;
}

// Two rates where asked and the points tell them apart, else one.
std::optional<Fit> fitOf(const Sums& sums, bool twoRates, bool) {
    if (twoRates)
        if (std::optional<Fit> fit = fitOf(sums, true))
            return fit;
    return fitOf(sums, false);
}

// How many standard deviations of a prediction from the others (`all` less `point`) `point`
// lies away; nothing when the others do not determine a fit.
std::optional<double> deviationsOff(const Sums& all, const Point& point, bool twoRates) {
    Sums others = all;
    others.add(point, -1.0);
    const std::optional<Fit> fit = fitOf(others, twoRates, true);
    if (!fit)
        return std::nullopt;
    const std::array<double, 2> times = timesOf(point, fit->twoRates);
    const double d0 = times[0] - fit->means[0];
    const double d1 = times[1] - fit->means[1];
    const double spread = d0 * (fit->inverse[0][0] * d0 + fit->inverse[0][1] * d1) +
                          d1 * (fit->inverse[1][0] * d0 + fit->inverse[1][1] * d1);
    const double predictionSigma =
        fit->scale *
        std::sqrt(point.errorMs * point.errorMs +
                  CheckReadingErrorMs * CheckReadingErrorMs * (1.0 / fit->weight + spread));
    const double predicted = fit->meanMs + fit->slopes[0] * d0 + fit->slopes[1] * d1;
    return std::abs(point.ms - predicted) / predictionSigma;
}

} // namespace

void noteTimeCheck(TimeCheckLog& log, std::int64_t pcMs, std::int64_t trueMs, double errorMs,
                   std::string server) {
    if (log.checks.empty()) {
        log.postedMs = 0.0;
        log.offMs = 0.0;
        log.offPostedMs = 0.0;
    }
    log.checks.push_back({pcMs, trueMs, log.postedMs, log.offMs, errorMs, std::move(server)});
}

bool isValidCheck(const TimeCheck& check) {
    const auto inCalendar = [](std::int64_t ms) { return ms >= FirstCheckMs && ms < EndCheckMs; };
    return inCalendar(check.pcMs) && inCalendar(check.trueMs) &&
           std::abs(check.postedMs) <= MaxPostedMs && check.offMs >= 0.0 &&
           check.offMs <= MaxPostedMs && check.errorMs > 0.0 && check.errorMs <= MaxPostedMs;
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
    Point centre{0.0, 0.0, 0.0, 0.0};
    double leastOff = checks.front().offMs;
    double mostOff = leastOff;
    for (const TimeCheck& check : checks) {
        const double days = static_cast<double>(check.trueMs - earliest->trueMs) / dayMs;
        const double offDays = check.offMs / dayMs;
        points.push_back({days - offDays, offDays, ownOffsetMs(check), check.errorMs});
        centre.runDays += points.back().runDays / static_cast<double>(checks.size());
        centre.offDays += offDays / static_cast<double>(checks.size());
        centre.ms += points.back().ms / static_cast<double>(checks.size());
        leastOff = std::min(leastOff, check.offMs);
        mostOff = std::max(mostOff, check.offMs);
    }
    Sums sums;
    for (Point& point : points) {
        point.runDays -= centre.runDays;
        point.offDays -= centre.offDays;
        point.ms -= centre.ms;
        sums.add(point, 1.0);
    }
    // Two rates when the checks' time off varies enough, and they tell the two apart.
    const bool twoRates =
        mostOff - leastOff >= FitMinimumOffSpreadMs && fitOf(sums, true).has_value();

    DriftFit fit;
    fit.spanDays = static_cast<double>(spanMs) / dayMs;
    fit.farOff.assign(checks.size(), false);
    // The line runs through every check, the far-off ones too, until the user removes them.
    const Fit all = *fitOf(sums, twoRates, true);
    for (std::size_t remaining = checks.size(); remaining >= 3; --remaining) {
        std::optional<std::size_t> worst;
        double worstDeviations = farOffDeviations;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (fit.farOff[i])
                continue;
            const std::optional<double> off = deviationsOff(sums, points[i], twoRates);
            if (off && *off > worstDeviations) {
                worst = i;
                worstDeviations = *off;
            }
        }
        if (!worst)
            break;
        fit.farOff[*worst] = true;
        sums.add(points[*worst], -1.0);
    }

    for (const Point& point : points) {
        const std::array<double, 2> times = timesOf(point, all.twoRates);
        fit.fittedMs.push_back(centre.ms + all.meanMs + all.slopes[0] * (times[0] - all.means[0]) +
                               all.slopes[1] * (times[1] - all.means[1]));
    }
    fit.msPerDay = all.slopes[0];
    const double unitError = all.scale * CheckReadingErrorMs;
    fit.standardError = unitError * std::sqrt(all.inverse[0][0]);
    if (all.twoRates)
        fit.off = Drift{all.slopes[1], unitError * std::sqrt(all.inverse[1][1])};
    return fit;
}

std::optional<double> measuredTweak(const std::vector<TimeCheck>& checks) {
    const std::optional<DriftFit> fit = fitDrift(checks);
    if (!fit)
        return std::nullopt;
    return DriftToTweak(fit->msPerDay);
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
