#include "run_end.hpp"

#include "optimizer.hpp"
#include "stress_limits.hpp"

#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/response/bandwidth_bound.hpp"
#include "core/response/curve_points.hpp"

#include <algorithm>

namespace {

// Three significant digits, in kilo from 1000 on: "42.6 A", "1.80 kV".
std::string figureText(double value, const char* unit) {
    const bool kilo = value >= 1000;
    const double shown = kilo ? value / 1000 : value;
    const char* format = shown < 10 ? "#0.00" : shown < 100 ? "#0.0" : "#0";
    return FormatFloat(format, shown) + (kilo ? " k" : " ") + unit;
}

std::string limitText(double limit, const char* unit) {
    return limit >= 1000 ? FloatToStr(limit / 1000) + " k" + unit : FloatToStr(limit) + " " + unit;
}

} // namespace

std::string StressLimitText(std::span<const TLCItem> network, const TStressWorst& worst,
                            bool current, const TComponentSettings& settings) {
    const TStressLimits limits = StressLimits(settings);
    const double limit = current ? limits.maxCurrent : limits.maxVoltage;
    const char* unit = current ? "A" : "V";
    return figureText(worst.value, unit) + (current ? " rms in " : " peak across ") +
           ElementName(network, worst.element) + " at " + FloatToStr(limits.powerW) + " W, " +
           (worst.ratio > 1 ? "above" : "within") + " the " + limitText(limit, unit) + " limit";
}

namespace {

std::string mhz(double hertz) {
    return FormatFloat("#0.00", hertz / 1e6);
}

std::string bandText(const TSearchBand& band) {
    return mhz(band.from) + "\u2013" + mhz(band.to) + " MHz";
}

std::string swrText(double swr) {
    return FormatFloat("#0.00", swr);
}

struct WorstSample {
    double swr = 0;
    double freq = 0;
};

// The worst of the band's samples. A fault is thrown as a MatchPointFault naming the sample's
// index in searched.searched when `faultsEnd`, and leaves the sample out otherwise.
WorstSample worstOfBand(std::span<const TLCItem> network, const TSearchPoints& sp,
                        const TSearchBand& band, double r0, const TComponentSettings& settings,
                        bool faultsEnd) {
    WorstSample worst;
    for (std::size_t k = band.firstSample; k < band.firstSample + band.sampleCount; ++k) {
        const LoadSample& s = sp.samples[k];
        try {
            const double swr =
                CalcSwr(NetworkInputImpedance(s.z, network, s.freq, settings), r0, 0);
            if (swr > worst.swr)
                worst = {swr, s.freq};
        } catch (const FloatingPointError& e) {
            if (!faultsEnd)
                continue;
            // A sample that repeats a point faults there first: this one was searched.
            const auto& searched = sp.searchedSamples;
            const auto at = std::find(searched.begin(), searched.end(), k);
            throw MatchPointFault(e.fault(),
                                  sp.pointCount + static_cast<std::size_t>(at - searched.begin()));
        }
    }
    return worst;
}

} // namespace

namespace {

// The verdict at the points, with the stress limits held over `stressed`: the points, or over
// the whole band the curve's samples as well, since the search held the network to them there.
TRunEnd judgePoints(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                    std::span<const TMatchPoint> stressed, double r0,
                    const TComponentSettings& settings, const LoadCurve* measured) {
    TRunEnd end;
    end.standing = GoalStanding(network, points, r0, settings);
    end.goalReached = end.standing.worstSwr <= OptimizeGoalSwr;
    const TStressStanding stress = StressStanding(network, stressed, settings);
    if (stress.overLimit() > 0 && end.goalReached) {
        end.goalReached = false;
        end.notes.push_back("Every point is within SWR " + FormatFloat("#0.0", OptimizeGoalSwr) +
                            ", but a part stands above its stress limit: not at the goal");
    }
    if (stress.current)
        end.notes.push_back(StressLimitText(network, *stress.current, true, settings));
    if (stress.voltage)
        end.notes.push_back(StressLimitText(network, *stress.voltage, false, settings));
    const std::vector<BandBound> bounds = BandBounds(points, measured, network);
    for (const LossBelowBound& below : BandsBelowBound(bounds, network, points, r0, settings))
        end.notes.push_back(LossBelowBoundText(below));
    end.worstSwr = end.standing.worstSwr;
    return end;
}

} // namespace

TRunEnd JudgeRunEnd(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                    double r0, const TComponentSettings& settings, const LoadCurve* measured) {
    return judgePoints(network, points, points, r0, settings, measured);
}

TRunEnd JudgeRunEnd(std::span<const TLCItem> network, const TSearchPoints& sp, double r0,
                    const TComponentSettings& settings, const LoadCurve* measured) {
    const std::span<const TMatchPoint> points = std::span(sp.searched).first(sp.pointCount);
    TRunEnd end = judgePoints(network, points, sp.overBand ? std::span(sp.searched) : points, r0,
                              settings, measured);
    const std::string source = sp.curveSource.empty() ? "the measured curve" : sp.curveSource;
    bool unseen = false;
    for (const TSearchBand& band : sp.bands) {
        const WorstSample worst = worstOfBand(network, sp, band, r0, settings, sp.overBand);
        if (!sp.overBand) {
            // The run was asked for the points alone; what the curve shows between them is
            // what the plots show, and the user should not have to find it there.
            if (worst.swr > OptimizeGoalSwr)
                end.notes.push_back("Between the points of " + bandText(band) + ", " + source +
                                    " reaches SWR " + swrText(worst.swr) + ", at " +
                                    FrequencyText(worst.freq, MegaHertz) +
                                    ": matching over the whole band searches there too");
            continue;
        }
        if (band.sampleCount > 0) {
            end.worstSwr = std::max(end.worstSwr, worst.swr);
            end.notes.push_back("Worst SWR " + swrText(worst.swr) + " over " + bandText(band) +
                                ", at " + FrequencyText(worst.freq, MegaHertz) + " (" +
                                std::to_string(band.sampleCount) + " samples of " + source + ")");
        }
        for (const CurveGap& gap : band.gaps) {
            unseen = true;
            end.notes.push_back("No load known over " + mhz(gap.from) + "\u2013" + mhz(gap.to) +
                                " MHz, a gap of " + source + " within " + bandText(band) +
                                ": the goal is not known to be reached there");
        }
        if (!band.covered) {
            unseen = true;
            end.notes.push_back(sp.haveCurve
                                    ? "No load known between the points of " + bandText(band) +
                                          " beyond " + source +
                                          ": the goal is not known to be reached there"
                                    : "No load known between the points of " + bandText(band) +
                                          ": the run matched at the points only");
        }
    }
    const bool pointsAtGoal = end.goalReached;
    end.goalReached = pointsAtGoal && end.worstSwr <= OptimizeGoalSwr && !unseen;
    if (pointsAtGoal && end.worstSwr <= OptimizeGoalSwr && unseen)
        end.knownLead =
            sp.haveCurve ? "Matched where the load is known" : "Matched at the points only";
    return end;
}

std::string RunStandingText(std::span<const TLCItem> network, const TSearchPoints& sp, double r0,
                            const TComponentSettings& settings) {
    const std::span<const TMatchPoint> points = std::span(sp.searched).first(sp.pointCount);
    std::string text = GoalStandingText(GoalStanding(network, points, r0, settings), points);
    if (!sp.overBand)
        return text;
    WorstSample worst;
    for (const TSearchBand& band : sp.bands)
        if (const WorstSample w = worstOfBand(network, sp, band, r0, settings, false);
            w.swr > worst.swr)
            worst = w;
    if (worst.swr > 0)
        text += "; between the points SWR " + swrText(worst.swr) + " at " +
                FrequencyText(worst.freq, MegaHertz);
    return text;
}
